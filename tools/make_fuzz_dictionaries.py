#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes fuzz/dictionaries/*.dict, the words that fuzzers put into inputs: what the sources compare with, and the
marks of each syntax. Run it again when the sources know new words. --check writes nothing and fails where a file is not what would be written."""

import pathlib
import re
import sys

TOP = pathlib.Path(__file__).resolve().parents[1]
FOLDER = TOP / "fuzz" / "dictionaries"

XML = """<?xml version="1.0" encoding="UTF-8"?>|encoding="UTF-16"|encoding="windows-1252"|standalone="yes"|<!DOCTYPE a [|]>|<!ENTITY e "|<!ENTITY % p "
<!ENTITY e SYSTEM "f">|<!ELEMENT a ANY>|<!ATTLIST a b CDATA "v">|<!ATTLIST a b ID #IMPLIED>|#REQUIRED|#FIXED|NMTOKENS|IDREFS|<!NOTATION n PUBLIC "p">|&e;|%p;
<![CDATA[|]]>|<!--|-->|<?pi |?>|</|/>| xmlns="|" xmlns:p="| xmlns:a="urn:a"| xmlns=""|xml:lang="|xml:space="preserve"|xml:base="|xml:id="| Id="| ID="
&amp;|&lt;|&gt;|&quot;|&apos;|&#13;|&#xD;|&#9;|&#x10FFFF;|&#xFFFE;|\r\n|\xEF\xBB\xBF|\xFF\xFE|\xFE\xFF|\xC2\x85|\xE2\x80\xA8"""
HTTP = """HTTP/1.1 |HTTP/1.0 |200 OK|301 |302 |407 |Content-Length: |Transfer-Encoding: chunked|Connection: close|Location: |\r\n\r\n|\r\n0\r\n\r\n|;ext=1|http://|https://
|[::1]|:80/|?q=|#f|%2F|user:password@|Content-Encoding: gzip|100 Continue"""
PACKAGE = """PK\x03\x04|PK\x01\x02|PK\x05\x06|PK\x06\x06|PK\x06\x07|PK\x07\x08|\x01\x00\x10\x00|\xFF\xFF\xFF\xFF|\x08\x00|[Content_Types].xml|_rels/.rels|_xmlsignatures/|META-INF/
mimetype|META-INF/documentsignatures.xml|META-INF/manifest.xml|META-INF/signatures.xml|config.xml|author-signature.xml|signature1.xml|application/epub+zip|application/vnd.oasis.opendocument.text
Extension="|ContentType="|PartName="|TargetMode="External"|Target="|/../|%2e%2e|?ContentType="""
KEYS = """-----BEGIN CERTIFICATE-----|-----END CERTIFICATE-----|-----BEGIN PUBLIC KEY-----|-----END PUBLIC KEY-----|-----BEGIN RSA PUBLIC KEY-----|-----BEGIN X509 CRL-----
|-----BEGIN PKCS7-----|-----BEGIN TRUSTED CERTIFICATE-----|-----BEGIN PRIVATE KEY-----|{"kty":"RSA"|{"kty":"EC"|{"kty":"OKP"|"crv":"P-256"|"crv":"Ed25519"|"n":"|"e":"AQAB"|"x":"|"y":"|"x5c":["|{"keys":[
<RSAKeyValue>|<Modulus>|<Exponent>|<DSAKeyValue>|<ECKeyValue>|<NamedCurve URI="urn:oid:"""
NAMES = """CN=|OU=|/CN=|emailAddress=|OID.2.5.4.3=|2.5.4.3=#0c|\\2C|", |+|;|dns:|ip:|email:|*.|::1|127.0.0.1|@|2026-01-31T23:59:59Z|+01:00|serverAuth|1.3.6.1.5.5.7.3.1
--key=|--accept|--require|--jobs|-qv|--|all|strong,covered|/_rels/|.rels|../|..\\|%2e%2e%2f|file:|7=|?|#"""
JSON = """true|false|null|\\u0000|\\uD83D\\uDE00|\\n|[[[[|}}}|1e308|-0|{"file":"|0.0"""
DER = [[0x30, 0x80], [0, 0], [0x30, 0x82], [0xA0, 0x03, 2, 1, 2], [5, 0], [1, 1, 0xFF], [0x17, 13], [0x18, 15], [3, 1, 0], [0x24, 0x80], [2, 1, 1], [0x84, 0xFF, 0xFF, 0xFF, 0xFF]]


def sources(*folders):
    for folder in folders:
        for file in sorted([*(TOP / folder).rglob("*.cpp"), *(TOP / folder).rglob("*.h")]):
            yield file.read_text()


def literals(pattern, *folders):
    """Every text between quotation marks that the pattern matches as a whole."""
    return {text for source in sources(*folders) for text in re.findall(r'"((?:[^"\\\n]|\\.)*)"', source) if re.fullmatch(pattern, text)}


def words(lines):
    return [word.encode("latin-1") for word in lines.replace("\n", "|").split("|") if word]


def oid_octets(dotted):
    first, second, *rest = (int(arc) for arc in dotted.split("."))
    octets = []
    for arc in [40 * first + second, *rest]:
        groups = [arc & 0x7F]
        while arc := arc >> 7:
            groups.insert(0, 0x80 | arc & 0x7F)
        octets += groups
    return octets


def identifiers():
    """Object identifiers of the sources, written with dots or as octets, with tag and length."""
    octets = [oid_octets(dotted) for dotted in sorted(literals(r"[0-2](\.\d+){3,}", "foundation", "dsig"))]
    for source in sources("foundation/x509", "foundation/cms"):
        for values in re.findall(r"uint8_t k\w+\[\] = \{([^}]*)\}", source):
            octets.append([int(value, 0) for value in values.split(",") if value.strip()])
    return [bytes([6, len(value), *value]) for value in octets if 2 < len(value) < 20]


def options():
    reader = (TOP / "api" / "option_readers.cpp").read_text()
    limits = (TOP / "dsig" / "document" / "limits.cpp").read_text()
    values = (TOP / "api" / "option_values.h").read_text()
    texts = [f'"{name}":' for name in re.findall(r'\{"(\w+)", (?:\[|OptionKind)', reader)]
    texts += [f'"{name}=' for name in re.findall(r'\{"(\w+)", &Limits', limits)]
    texts += [f'"{word}"' for line in re.findall(r'Words =\s*"([^"]*)"', values) for word in line.split()]
    request = (TOP / "cli" / "worker_request.cpp").read_text()
    texts += [f'"{name}":' for name in re.findall(r'"([a-z]\w+)"', request)]
    return [text.encode() for text in texts] + words(JSON)


def contents():
    uris = literals(r"(?:https?|urn):[^ ]+", "dsig", "foundation/x509/keys", "foundation/crypto", "foundation/xml", "foundation/json")
    names = literals(r"[A-Z][A-Za-z0-9]{3,28}", "dsig/document", "dsig/keys", "dsig/reference", "dsig/transform", "dsig/xades", "dsig/trust",
                     "dsig/package", "foundation/x509/keys")
    methods = literals(r"[a-z0-9-]*(?:sha|md5|c14n|ripemd|rsa|dsa|hmac)[a-z0-9-]*", "dsig/document", "dsig/verify", "dsig/reference")
    xpath = literals(r"[a-z][a-z-]{2,}", "foundation/xml/xpath")
    return {
        "der": [*map(bytes, DER), *identifiers()],
        "dsig": [text.replace("\\", "").encode() for text in sorted(uris | names | methods)] + words("xpointer(/)|#xpointer(id('|URI=\"\"|Algorithm=\""),
        "http": words(HTTP),
        "keys": words(KEYS),
        "names": words(NAMES),
        "options": options(),
        "package": words(PACKAGE),
        "xml": words(XML),
        "xpath": [text.encode() for text in sorted(xpath)] + words("::|//|..|@*|[last()]|[1]|*|/|!=|<=| div | mod | or | and |$v|here()|p:*|'|\"|-1|.5"),
    }


def escaped(word):
    return "".join(chr(octet) if 32 <= octet < 127 and octet not in b'"\\' else f"\\x{octet:02X}" for octet in word)


def main():
    stale = []
    FOLDER.mkdir(exist_ok=True)
    for name, entries in contents().items():
        text = "# Written by tools/make_fuzz_dictionaries.py\n" + "".join(f'"{escaped(word)}"\n' for word in dict.fromkeys(entries) if word)
        path = FOLDER / f"{name}.dict"
        if "--check" not in sys.argv[1:]:
            path.write_text(text)
        elif not path.exists() or path.read_text() != text:
            stale.append(name)
    if stale:
        sys.exit(f"written anew by tools/make_fuzz_dictionaries.py: {', '.join(stale)}")


if __name__ == "__main__":
    main()
