"""What both test peers share: options, the event log, the TLS context and the start on 127.0.0.1."""
import argparse
import asyncio
import json
import os
import ssl
import sys


def options(add_own):
    """--dir, --cert and --key, plus the peer's own options added by add_own(parser)."""
    parser = argparse.ArgumentParser()
    parser.add_argument('--dir', required=True)
    parser.add_argument('--cert')
    parser.add_argument('--key')
    add_own(parser)
    return parser.parse_args()


def event(folder, **fields):
    """One JSON line in <folder>/events.jsonl, written before the peer answers."""
    with open(os.path.join(folder, 'events.jsonl'), 'a', encoding='utf-8') as f:
        f.write(json.dumps(fields) + '\n')


def tls_context(args):
    if not args.cert:
        return None
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    return context


def run(start_server):
    """Awaits start_server() (an asyncio server on 127.0.0.1, port 0), prints its port, serves until killed."""
    async def serve():
        server = await start_server()
        print('PORT %d' % server.sockets[0].getsockname()[1], flush=True)
        async with server:
            await server.serve_forever()
    try:
        asyncio.run(serve())
    except KeyboardInterrupt:
        sys.exit(0)
