#!/usr/bin/python3
"""Capturing SMTP server for the mail tests, on 127.0.0.1 only.

Prints "PORT <n>" on its first output line once it listens. Every message is kept byte for byte as
<dir>/msg-<k>.eml (k counts from 1) and every event is one JSON line in <dir>/events.jsonl:
{"event": "connect"|"message"|"quit", "conn": <connection number>, ...}.

Faults are scripted by the envelope addresses, so one server serves many cases (local part, then "@..."):
  sender   fail-mail-<code>     MAIL FROM answered with <code>
  recipient fail-rcpt-<code>    RCPT TO answered with <code>
  recipient fail-data-<code>    the DATA command answered with <code>
  recipient fail-eod-<code>     the end of the message answered with <code>
  recipient drop-data           the connection is closed once the message has arrived, unanswered
  recipient hang-data           the message is never answered (the server stops answering)
  recipient late-eod            the message is kept and its 250 answer begun ("250-"), ended 3 s later
  recipient slow-rcpt           RCPT TO answered 200 ms late
Options: --limit N (after N messages on one connection MAIL FROM gets 421 and the connection closes),
--cert FILE --key FILE (STARTTLS offered with that certificate), --refuse-tls (STARTTLS offered and
answered 454, as a man in the middle may do; every command received is then recorded: "command").
"""
import asyncio
import functools
import os
import re
import ssl

from aiosmtpd.smtp import SMTP

import peer_common

FAULT = re.compile(r'^(fail-(?:mail|rcpt|data|eod)-\d{3}|drop-data|hang-data|late-eod|slow-rcpt)@', re.IGNORECASE)


def fault_of(address):
    m = FAULT.match(address or '')
    return m.group(1).lower() if m else ''


def reply_for(code):
    return '%s Scripted fault %s' % (code, code)


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.connections = 0
        self.messages = 0

    def event(self, **fields):
        peer_common.event(self.folder, **fields)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        fault = fault_of(address)
        if fault.startswith('fail-rcpt-'):
            return reply_for(fault[-3:])
        if fault == 'slow-rcpt':
            await asyncio.sleep(0.2)
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        faults = [fault_of(a) for a in envelope.rcpt_tos]
        if 'drop-data' in faults:
            server.transport.close()
            return '250 never sent'
        if 'hang-data' in faults:
            await asyncio.sleep(3600)
        for fault in faults:
            if fault.startswith('fail-eod-'):
                return reply_for(fault[-3:])
        self.messages += 1
        name = 'msg-%d.eml' % self.messages
        with open(os.path.join(self.folder, name), 'wb') as f:
            f.write(envelope.original_content)
        server.sent_on_connection += 1
        self.event(event='message', conn=server.connection, file=name, sender=envelope.mail_from,
                   recipients=envelope.rcpt_tos, tls=session.ssl is not None)
        if 'late-eod' in faults:
            await server.push('250-Message accepted')
            await asyncio.sleep(3)
        return '250 Message accepted'


class ScriptedSmtp(SMTP):
    def __init__(self, recorder, limit, refuse_tls=False, **kwargs):
        super().__init__(recorder, decode_data=False, **kwargs)
        recorder.connections += 1
        self.recorder = recorder
        self.connection = recorder.connections
        self.limit = limit
        self.refuse_tls = refuse_tls
        self.sent_on_connection = 0
        recorder.event(event='connect', conn=self.connection)
        if refuse_tls:
            for name, method in list(self._smtp_methods.items()):
                self._smtp_methods[name] = self._recorded(name, method)

    def _recorded(self, name, method):
        @functools.wraps(method)
        async def recorded(arg):
            self.recorder.event(event='command', conn=self.connection, command=name)
            await method(arg)
        return recorded

    async def smtp_STARTTLS(self, arg):
        if self.refuse_tls:
            await self.push('454 4.7.0 TLS not available')
            return
        await super().smtp_STARTTLS(arg)

    async def smtp_MAIL(self, arg):
        if self.limit and self.sent_on_connection >= self.limit:
            await self.push('421 4.7.0 Too many messages on this connection')
            self.transport.close()
            return
        m = re.search(r'<([^>]*)>', arg or '')
        fault = fault_of(m.group(1) if m else '')
        if fault.startswith('fail-mail-'):
            await self.push(reply_for(fault[-3:]))
            return
        await super().smtp_MAIL(arg)

    async def smtp_DATA(self, arg):
        for fault in (fault_of(a) for a in self.envelope.rcpt_tos):
            if fault.startswith('fail-data-'):
                await self.push(reply_for(fault[-3:]))
                return
        await super().smtp_DATA(arg)

    async def smtp_QUIT(self, arg):
        self.recorder.event(event='quit', conn=self.connection)
        await super().smtp_QUIT(arg)


def own_options(parser):
    parser.add_argument('--limit', type=int, default=0)
    parser.add_argument('--refuse-tls', action='store_true')


def main():
    args = peer_common.options(own_options)
    recorder = Recorder(args.dir)
    context = peer_common.tls_context(args)
    if args.refuse_tls and not context:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)  # only so that STARTTLS is offered
    peer_common.run(lambda: asyncio.get_running_loop().create_server(
        lambda: ScriptedSmtp(recorder, args.limit, args.refuse_tls, hostname='peer.test', tls_context=context),
        host='127.0.0.1', port=0))


if __name__ == '__main__':
    main()
