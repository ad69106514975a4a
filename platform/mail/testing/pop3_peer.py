#!/usr/bin/python3
"""Scripted POP3 responder for the mail tests, on 127.0.0.1 only (standard library only).

Prints "PORT <n>" on its first output line once it listens. Every command received is one JSON line in
<dir>/events.jsonl: {"conn": <connection number>, "command": "USER", "tls": false} (arguments are not kept).
It answers CAPA (USER, and STLS when a certificate is given), STLS, USER, PASS (+OK only for --user and
--password), STAT, NOOP and QUIT; anything else gets -ERR.
Options: --user, --password, --cert FILE --key FILE (STLS offered), --hang (greets, then never answers),
--refuse-tls (STLS offered and answered -ERR, as a man in the middle may do).
"""
import asyncio
import ssl

import peer_common


class Peer:
    def __init__(self, args):
        self.args = args
        self.connections = 0
        self.context = peer_common.tls_context(args)

    def event(self, **fields):
        peer_common.event(self.args.dir, **fields)

    async def session(self, reader, writer):
        self.connections += 1
        conn = self.connections
        tls = False
        user = None
        authorised = False

        async def say(line):
            writer.write(line.encode('ascii') + b'\r\n')
            await writer.drain()

        self.event(conn=conn, command='connect', tls=False)
        await say('+OK scripted POP3 ready')
        try:
            while True:
                raw = await reader.readline()
                if not raw:
                    break
                parts = raw.decode('utf-8', 'replace').rstrip('\r\n').split(' ', 1)
                command = parts[0].upper()
                arg = parts[1] if len(parts) > 1 else ''
                self.event(conn=conn, command=command, tls=tls)
                if self.args.hang:
                    continue
                if command == 'CAPA':
                    await say('+OK capability list follows')
                    await say('USER')
                    if (self.context or self.args.refuse_tls) and not tls:
                        await say('STLS')
                    await say('.')
                elif command == 'STLS' and self.args.refuse_tls:
                    await say('-ERR TLS not available')
                elif command == 'STLS' and self.context and not tls:
                    await say('+OK begin TLS')
                    await writer.start_tls(self.context)
                    tls = True
                elif command == 'USER' and not authorised:
                    user = arg
                    await say('+OK send PASS')
                elif command == 'PASS' and user is not None and not authorised:
                    if user == self.args.user and arg == self.args.password:
                        authorised = True
                        await say('+OK logged in')
                    else:
                        user = None
                        await say('-ERR authentication failed')
                elif command == 'STAT' and authorised:
                    await say('+OK 0 0')
                elif command == 'NOOP' and authorised:
                    await say('+OK')
                elif command == 'QUIT':
                    await say('+OK bye')
                    break
                else:
                    await say('-ERR not understood')
        except (ConnectionError, ssl.SSLError):
            pass
        finally:
            writer.close()


def own_options(parser):
    parser.add_argument('--user', default='user')
    parser.add_argument('--password', default='secret')
    parser.add_argument('--hang', action='store_true')
    parser.add_argument('--refuse-tls', action='store_true')


def main():
    peer = Peer(peer_common.options(own_options))
    peer_common.run(lambda: asyncio.start_server(peer.session, host='127.0.0.1', port=0))


if __name__ == '__main__':
    main()
