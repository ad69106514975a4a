#!/usr/bin/python3
"""Parses a captured message with Python's email package (strict policy) and prints what a mail program would
see, as JSON: the decoded From, To and Subject, the tree of parts, and per leaf its headers and decoded content.
Text is decoded strictly; every defect found in the structure or in the headers checked (Content-ID read as a
msg-id) is listed."""
import base64
import email
import email.headerregistry
import email.policy
import json
import sys


def leaf(part):
    raw = part.get_payload(decode=True)
    charset = (part.get_content_charset() or '').lower()
    raw_headers = {name.lower(): value.replace('\r\n', '').replace('\n', '') for name, value in part.raw_items()}
    out = {
        'type': part.get_content_type(),
        'content_type': raw_headers.get('content-type', ''),  # as written, unfolded
        'cte': part.get('Content-Transfer-Encoding', ''),
        'content_id': raw_headers.get('content-id', ''),  # as written
        'filename': part.get_filename() or '',
        'bytes': base64.b64encode(raw).decode('ascii'),
    }
    if part.get_content_maintype() == 'text':
        codec = {'iso-2022-jp': 'iso2022_jp', 'shift_jis': 'cp932'}.get(charset, charset or 'ascii')
        out['text'] = raw.decode(codec)
    return out


def tree(part, leaves):
    if part.is_multipart():
        return part.get_content_type() + '[' + ','.join(tree(p, leaves) for p in part.iter_parts()) + ']'
    leaves.append(leaf(part))
    return part.get_content_type()


# Not Content-Type and Content-Disposition: a file name goes there also as encoded words in quotes, which
# Python flags but older Japanese mail programs need.
CHECKED = {'from', 'to', 'subject', 'date', 'message-id', 'mime-version', 'content-transfer-encoding', 'content-id'}


def header_defects(part):
    return [type(d).__name__ + ' in ' + name for name, value in part.items() if name.lower() in CHECKED
            for d in value.defects]


def main():
    registry = email.headerregistry.HeaderRegistry()
    registry.map_to_type('content-id', email.headerregistry.MessageIDHeader)
    with open(sys.argv[1], 'rb') as f:
        msg = email.message_from_binary_file(f, policy=email.policy.strict.clone(header_factory=registry))
    leaves = []
    out = {
        'from': str(msg['From']),
        'to': str(msg['To']),
        'to_addresses': [a.addr_spec for a in msg['To'].addresses],
        'to_names': [a.display_name for a in msg['To'].addresses],
        'subject': str(msg['Subject']),
        'date': str(msg['Date']),
        'message_id': str(msg['Message-ID']),
        'mime_version': str(msg['MIME-Version']),
        'defects': [type(d).__name__ for p in msg.walk() for d in p.defects] + [d for p in msg.walk() for d in header_defects(p)],
        'structure': tree(msg, leaves),
        'leaves': leaves,
    }
    json.dump(out, sys.stdout, ensure_ascii=False)


main()
