#!/usr/bin/python3
# py-read: velunka-cli read's yardstick among scripts, one reading with pyserial as a test script
# would make it: open the port at 57600 8N1, write the request, read 8 bytes with the reply wait
# as the time-out. Debian's python3-serial.
#   py-read.py DEVICE WAIT_MS REQUEST_HEX
# Exits 0 if the whole reply (8 bytes) came, 1 if not.
import sys

import serial

device, wait_ms, request = sys.argv[1], int(sys.argv[2]), bytes.fromhex(sys.argv[3])
with serial.Serial(device, 57600, timeout=wait_ms / 1000) as port:
    port.write(request)
    reply = port.read(8)
sys.exit(0 if len(reply) == 8 else 1)
