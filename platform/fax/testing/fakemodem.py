#!/usr/bin/env python3
# A modem on a pseudo-terminal for the HylaFAX tests: OK to every AT command; a dial is answered by the
# number's last digit (1 BUSY, 2 NO CARRIER, 3 NO ANSWER, 4 NO DIALTONE, anything else ERROR).
# Usage: fakemodem.py /dev/<link> [<dial record> <seconds a dial takes>]   (the link to the terminal is made,
# and removed on SIGTERM; each dialled number is added to the record, one a line, as the dial starts)
import os, pty, signal, sys, time, tty

link = sys.argv[1]
record = sys.argv[2] if len(sys.argv) > 2 else None
dial_seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 0.2
master, slave = pty.openpty()
tty.setraw(slave)
name = os.ttyname(slave)
try:
    os.unlink(link)
except FileNotFoundError:
    pass
os.symlink(name, link)
os.chmod(name, 0o666)


def leave(*_):
    try:
        os.unlink(link)
    except FileNotFoundError:
        pass
    sys.exit(0)


signal.signal(signal.SIGTERM, leave)
RESULT = {'1': 'BUSY', '2': 'NO CARRIER', '3': 'NO ANSWER', '4': 'NO DIALTONE'}
pending = b''
while True:
    try:
        data = os.read(master, 1024)
    except OSError:  # nobody has the line open
        time.sleep(0.05)
        continue
    pending += data
    while b'\r' in pending:
        line, pending = pending.split(b'\r', 1)
        command = line.strip().decode('latin1').upper()
        if not command:
            continue
        if command.startswith('ATD'):
            digits = [c for c in command if c.isdigit()]
            reply = RESULT.get(digits[-1] if digits else '', 'ERROR')
            if record:
                with open(record, 'a') as f:
                    f.write(''.join(digits) + '\n')
            time.sleep(dial_seconds)
        elif command in ('ATI0', 'ATI3'):
            reply = 'LUMARO TEST MODEM\r\nOK'
        elif command == 'AT+FCLASS=?':
            reply = '0,1\r\nOK'
        elif command in ('AT+FTM=?', 'AT+FRM=?'):
            reply = '24,48,72,73,74,96,97,98,121,122,145,146\r\nOK'
        elif command in ('AT+FTH=?', 'AT+FRH=?'):
            reply = '3\r\nOK'
        else:
            reply = 'OK'
        os.write(master, ('\r\n%s\r\n' % reply).encode())
