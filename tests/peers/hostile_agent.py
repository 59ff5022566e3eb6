#!/usr/bin/env python3
"""A misbehaving SNMPv2c agent for the robustness tests (and SNMPv3 Reports).

Listens on 127.0.0.1 (UDP) and answers every request; the community of the
request chooses how it misbehaves, so one process serves every mode:

  normal          a well-behaved agent serving the small tree below
  garbage         datagrams that are no SNMP message at all
  wrong-id        a Response whose request-id is not the request's
  wrong-pdu       the request's request-id, but a Trap PDU instead of a Response
  truncated       a valid Response cut in half
  big             .1.0 is an OCTET STRING of 60,000 bytes
  delay-N         every answer is sent N milliseconds late
  bulk-end        endOfMibView after .3.0; in a GetBulk answer further
                  bindings follow it
  nosuch          a GetNext is answered with noSuchObject
  status-N        error status N (error index 1): a Get always, a GetNext or
                  GetBulk once its answer would reach .3.0
  stuck           a GetNext always answers .1.0 (an endless chain)
  descend         a GetNext answers .100.0 first, then ever lower names
  cycle           the successors run .1.0, .2.0, .3.0, .1.0, .2.0, ...
  bulk-toobig-N   a GetBulk that asks for more than N repetitions gets
                  tooBig (status 1, index 0); GetNext and smaller GetBulks
                  are answered as by normal
  bulk-status-N   every GetBulk gets error status N (index 1); GetNext is
                  answered as by normal
  get-toobig-N    a Get of more than N names gets tooBig (status 1, index 0);
                  smaller Gets are answered as by normal
  bulk-disorder   a GetBulk answer repeats its first binding after its
                  second (names that go back); GetNext is answered as by normal

An SNMPv3 request gets a Report, never an answer: the engine-ID discovery
(empty user name) the usual usmStatsUnknownEngineIDs, which tells the agent's
engine ID; any other request a Report without authentication whose counter
the user name picks (nothing of the request is decrypted or checked):

  not-in-time-window   usmStatsNotInTimeWindows, to every request
  unknown-engine-id    usmStatsUnknownEngineIDs
  decryption-error     usmStatsDecryptionErrors
  unknown-context      snmpUnknownContexts
  (any other user)     usmStatsUnknownUserNames

The tree is TREE.1.0 .. TREE.5.0 (OCTET STRING "row N"). Prints "PORT <n>"
once it listens; ends on SIGTERM or when its standard input closes.
Standard library only; the minimal BER code below is all it needs.
"""
import os
import random
import select
import socket
import sys
import time

TREE = (1, 3, 6, 1, 4, 1, 99999, 9)
ROWS = [TREE + (i, 0) for i in range(1, 6)]

# --- BER -------------------------------------------------------------------


def enc_len(n):
    if n < 0x80:
        return bytes([n])
    body = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(body)]) + body


def tlv(tag, body):
    return bytes([tag]) + enc_len(len(body)) + body


def enc_int(v, tag=0x02):
    n = 1
    while not -(1 << (8 * n - 1)) <= v < (1 << (8 * n - 1)):
        n += 1
    return tlv(tag, v.to_bytes(n, "big", signed=True))


def enc_oid(oid):
    out = bytearray([oid[0] * 40 + oid[1]])
    for sub in oid[2:]:
        chunk = [sub & 0x7F]
        sub >>= 7
        while sub:
            chunk.append(0x80 | (sub & 0x7F))
            sub >>= 7
        out += bytes(reversed(chunk))
    return tlv(0x06, bytes(out))


def dec_tlv(data, pos):
    tag = data[pos]
    n = data[pos + 1]
    pos += 2
    if n & 0x80:
        k = n & 0x7F
        n = int.from_bytes(data[pos:pos + k], "big")
        pos += k
    return tag, data[pos:pos + n], pos + n


def dec_int(body):
    return int.from_bytes(body, "big", signed=True)


def dec_oid(body):
    oid = [body[0] // 40, body[0] % 40]
    sub = 0
    for b in body[1:]:
        sub = (sub << 7) | (b & 0x7F)
        if not b & 0x80:
            oid.append(sub)
            sub = 0
    return tuple(oid)


def parse_request(data):
    """(community, pdu type, request-id, non-repeaters, max-repetitions, names)."""
    _, msg, _ = dec_tlv(data, 0)
    _, _version, pos = dec_tlv(msg, 0)
    _, community, pos = dec_tlv(msg, pos)
    pdu_type, pdu, _ = dec_tlv(msg, pos)
    _, reqid, pos = dec_tlv(pdu, 0)
    _, f1, pos = dec_tlv(pdu, pos)
    _, f2, pos = dec_tlv(pdu, pos)
    _, vbl, _ = dec_tlv(pdu, pos)
    names = []
    pos = 0
    while pos < len(vbl):
        _, vb, pos = dec_tlv(vbl, pos)
        _, name, _ = dec_tlv(vb, 0)
        names.append(dec_oid(name))
    return (community.decode("latin-1"), pdu_type, dec_int(reqid), dec_int(f1), dec_int(f2),
            names)


def response(community, reqid, bindings, status=0, index=0, pdu_type=0xA2):
    vbl = b"".join(tlv(0x30, enc_oid(name) + value) for name, value in bindings)
    pdu = tlv(pdu_type, enc_int(reqid) + enc_int(status) + enc_int(index) + tlv(0x30, vbl))
    return tlv(0x30, enc_int(1) + tlv(0x04, community.encode("latin-1")) + pdu)


NULL = tlv(0x05, b"")
NO_SUCH_OBJECT = tlv(0x80, b"")
END_OF_MIB_VIEW = tlv(0x82, b"")


def row_value(name):
    return tlv(0x04, ("row %d" % name[len(TREE)]).encode())


# --- SNMPv3: Reports only ---------------------------------------------------

ENGINE_ID = b"\x80\x00\x1f\x88\x04" + b"orvane-hostile"
USM_STATS = (1, 3, 6, 1, 6, 3, 15, 1, 1)
REPORTS = {
    b"not-in-time-window": USM_STATS + (2, 0),
    b"unknown-engine-id": USM_STATS + (4, 0),
    b"decryption-error": USM_STATS + (6, 0),
    b"unknown-context": (1, 3, 6, 1, 6, 3, 12, 1, 5, 0),
}
UNKNOWN_USER = USM_STATS + (3, 0)


def message_version(data):
    _, msg, _ = dec_tlv(data, 0)
    _, version, _ = dec_tlv(msg, 0)
    return dec_int(version)


def v3_report(data, started, counts):
    """The Report for an SNMPv3 request (see the header)."""
    _, msg, _ = dec_tlv(data, 0)
    _, _version, pos = dec_tlv(msg, 0)
    _, header, pos = dec_tlv(msg, pos)
    _, msg_id, hpos = dec_tlv(header, 0)
    _, _max_size, hpos = dec_tlv(header, hpos)
    _, flags, _ = dec_tlv(header, hpos)
    _, params, pos = dec_tlv(msg, pos)
    _, usm, _ = dec_tlv(params, 0)
    _, engine_id, upos = dec_tlv(usm, 0)
    _, _boots, upos = dec_tlv(usm, upos)
    _, _time, upos = dec_tlv(usm, upos)
    _, user, _ = dec_tlv(usm, upos)
    reqid = 0
    if not flags[0] & 0x02:  # a scoped PDU in clear: its request-id
        _, scoped, _ = dec_tlv(msg, pos)
        _, _ctx_engine, spos = dec_tlv(scoped, 0)
        _, _ctx_name, spos = dec_tlv(scoped, spos)
        _, pdu, _ = dec_tlv(scoped, spos)
        _, rid, _ = dec_tlv(pdu, 0)
        reqid = dec_int(rid)
    if not engine_id or not user:
        stat = USM_STATS + (4, 0)
    else:
        stat = REPORTS.get(bytes(user), UNKNOWN_USER)
    counts[stat] = counts.get(stat, 0) + 1
    vbl = tlv(0x30, enc_oid(stat) + enc_int(counts[stat], tag=0x41))
    pdu = tlv(0xA8, enc_int(reqid) + enc_int(0) + enc_int(0) + tlv(0x30, vbl))
    scoped = tlv(0x30, tlv(0x04, ENGINE_ID) + tlv(0x04, b"") + pdu)
    elapsed = int(time.monotonic() - started)
    usm = tlv(0x30, tlv(0x04, ENGINE_ID) + enc_int(1) + enc_int(elapsed) + tlv(0x04, bytes(user)) +
              tlv(0x04, b"") + tlv(0x04, b""))
    header = tlv(0x30, enc_int(dec_int(msg_id)) + enc_int(65507) + tlv(0x04, b"\x00") + enc_int(3))
    return tlv(0x30, enc_int(3) + header + tlv(0x04, usm) + scoped)


# --- the modes -------------------------------------------------------------


class Agent:
    def __init__(self):
        self.descend = {}
        self.rng = random.Random(8)
        self.started = time.monotonic()
        self.v3_counts = {}

    def successor(self, mode, name):
        """The next (name, value) after `name`, as this mode sees it."""
        if mode == "stuck":
            return ROWS[0], row_value(ROWS[0])
        if mode == "descend":
            k = 100 if name[:len(TREE)] != TREE or len(name) <= len(TREE) else \
                max(name[len(TREE)] - 1, 0)
            return TREE + (k, 0), tlv(0x04, b"down")
        if mode == "cycle":
            if name in ROWS[:2]:
                nxt = ROWS[ROWS.index(name) + 1]
            else:
                nxt = ROWS[0]
            return nxt, row_value(nxt)
        for row in ROWS:
            if row > name:
                if mode == "bulk-end" and row > ROWS[2]:
                    return name, END_OF_MIB_VIEW
                return row, self.value(mode, row)
        return name, END_OF_MIB_VIEW

    def value(self, mode, name):
        if mode == "big" and name == ROWS[0]:
            return tlv(0x04, bytes((0x41 + i % 26) for i in range(60000)))
        if name in ROWS:
            return row_value(name)
        return tlv(0x80, b"")  # noSuchObject

    def answer(self, data):
        """The datagram to send back (or None) and the delay in seconds."""
        if message_version(data) == 3:
            return v3_report(data, self.started, self.v3_counts), 0.0
        community, pdu_type, reqid, f1, f2, names = parse_request(data)
        mode = community
        delay = 0.0
        if mode.startswith("delay-"):
            delay = int(mode[6:]) / 1000.0
            mode = "normal"
        if mode == "garbage":
            junk = bytes(self.rng.randrange(256) for _ in range(self.rng.randrange(1, 200)))
            return b"\x30\x84\xff\xff\xff\xff" + junk, delay
        status = 0
        if mode.startswith("status-"):
            status = int(mode[7:])
        if pdu_type == 0xA5 and mode.startswith("bulk-toobig-") and f2 > int(mode[12:]):
            return response(community, reqid, [(n, NULL) for n in names], 1, 0), delay
        if pdu_type == 0xA0 and mode.startswith("get-toobig-") and len(names) > int(mode[11:]):
            return response(community, reqid, [(n, NULL) for n in names], 1, 0), delay
        if pdu_type == 0xA5 and mode.startswith("bulk-status-"):
            return response(community, reqid, [(n, NULL) for n in names], int(mode[12:]), 1), delay
        if pdu_type == 0xA0:  # Get
            bindings = [(n, self.value(mode, n)) for n in names]
            if status:
                return response(community, reqid, [(n, NULL) for n in names], status, 1), delay
        elif pdu_type == 0xA1:  # GetNext
            if mode == "nosuch":
                bindings = [(n, NO_SUCH_OBJECT) for n in names]
            else:
                bindings = [self.successor(mode, n) for n in names]
        elif pdu_type == 0xA5:  # GetBulk: f1 non-repeaters, f2 max-repetitions
            bindings = [self.successor(mode, n) for n in names[:f1]]
            for n in names[f1:]:
                for _ in range(max(f2, 0)):
                    name, value = self.successor(mode, n)
                    if value == END_OF_MIB_VIEW and mode == "bulk-end":
                        bindings.append((name, value))
                        # a hostile agent: more bindings after the end of its view
                        bindings.append((ROWS[4], row_value(ROWS[4])))
                        break
                    bindings.append((name, value))
                    if value == END_OF_MIB_VIEW:
                        break
                    n = name
            if mode == "bulk-disorder" and len(bindings) >= 2:
                bindings.insert(2, bindings[0])
        else:
            return None, 0.0
        if status and any(name >= ROWS[2] for name, _ in bindings):
            return response(community, reqid, [(n, NULL) for n in names], status, 1), delay
        if mode == "wrong-id":
            return response(community, (reqid + 7919) & 0x7FFFFFFF, bindings), delay
        if mode == "wrong-pdu":
            return response(community, reqid, bindings, pdu_type=0xA7), delay
        if mode == "truncated":
            whole = response(community, reqid, bindings)
            return whole[:len(whole) // 2], delay
        return response(community, reqid, bindings), delay


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", port))
    print("PORT %d" % sock.getsockname()[1], flush=True)
    agent = Agent()
    pending = []  # (due time, datagram, address)
    watch = [sock, sys.stdin]
    while True:
        now = time.monotonic()
        timeout = max(0.0, min(p[0] for p in pending) - now) if pending else None
        ready, _, _ = select.select(watch, [], [], timeout)
        if sys.stdin in ready and not os.read(sys.stdin.fileno(), 4096):
            return
        if sock in ready:
            data, addr = sock.recvfrom(65535)
            try:
                reply, delay = agent.answer(data)
            except (IndexError, ValueError):
                reply, delay = None, 0.0
            if reply is not None:
                pending.append((time.monotonic() + delay, reply, addr))
        now = time.monotonic()
        for item in [p for p in pending if p[0] <= now]:
            pending.remove(item)
            sock.sendto(item[1], item[2])


if __name__ == "__main__":
    main()
