#!/usr/bin/env python3
"""The game's online services on 127.0.0.1, over HTTPS, for tests and local runs.

Services (form POSTs, replies as "key=value" lines):
  /login   the console's login: basic authorisation with the configured
           account_user/account_password -> "result=ok"
  /token   the service token -> "result=ok", "host=...", "token=..."
  /echo    any form request: basic authorisation with request_user/
           request_password -> the fields back, one "name=value" line each
  /bytes/N a reply body of exactly N bytes (N <= 65536)
  /time    the server clock in milliseconds ("time=...")
  /tracking the tracking service: basic authorisation with request_user/
           request_password; "action=login" checks the product's
           tracking_product/tracking_password and the token, "action=track"
           the session and the tag. Replies are "[id=value;...]" with ids the
           CRC-32 of the field names (product_id, user_id, session_id,
           return_code, frequency); return code 1 accepts a login, 4 refuses
           it, 2 acknowledges a tag, 3 refuses a malformed request. Every tag
           received goes to --tags as one JSON line.
  /gvx/    the online dance floor ("?d=METHOD"): basic authorisation with
           request_user/request_password; see qk_dancefloor.py for its
           methods, --gvx-scenario FILE and the --gvx-fail switches.
  /shop/OP the song shop: the console's basic authorisation with
           account_user/account_password; see qk_shop.py for its operations,
           the catalogue directory (--shop-catalog DIR), --shop-state FILE and
           the --shop-fail switches.

Expected credentials come from the same online configuration file the game
reads (--config), never from this file. Every request is logged as one JSON
line (--log), with credentials masked. --clock client makes the server's
clock follow the X-QK-Console-Time field the game sends, so fixed-step runs
see the same times on every run. --make-ca DIR writes a test CA and a server
certificate for 127.0.0.1 and localhost with openssl; the game trusts it
through QK_HTTP_CA_FILE=DIR/ca.pem. --fail SERVICE:CODE:TYPE makes a service
answer an error (TYPE light or heavy). --tracking-reply ACTION:N:KIND changes
the N-th (1-based, or "*" for every) tracking request of ACTION (login or
track): KIND code=K answers return code K alone, noreturn leaves return_code
out, frequency=F sends F as the interval, hold keeps the reply back for a
minute, cut announces a body and closes the connection half-way.
"""
import argparse
import base64
import hashlib
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
import zlib

import qk_dancefloor
import qk_shop

MAX_BODY = 65536
# The tracking client's own limits: a longer name or text is not one of its tags.
MAX_TAG_NAME = 100
MAX_TAG_ATTRIBUTES = 1000
LOGIN_FIELDS = ["product_code", "product_password", "env", "action", "token"]
TRACK_FIELDS = ["action", "env", "session_id", "product_id", "user_id", "tag", "attributes", "sequence", "delta"]
# Field values that are credentials: masked in every log.
SECRET_FIELDS = ("product_code", "token")


def field_id(name):
    return zlib.crc32(name.encode("ascii")) & 0xFFFFFFFF


def tracking_reply(pairs):
    return "[" + "".join("%d=%s;" % (field_id(n), v) for n, v in pairs) + "]"


def split_attributes(text):
    """The tag's text as (name, value) pairs, escapes undone; None when malformed."""
    pairs, name, value, current, escaped = [], None, "", "", False
    for c in text:
        if escaped:
            current += c
            escaped = False
        elif c == "\\":
            if name is None:
                return None
            escaped = True
        elif c == "=" and name is None:
            name, current = current, ""
        elif c == "&":
            if name is None or not name:
                return None
            pairs.append((name, current))
            name, current = None, ""
        elif c == "=":
            return None
        else:
            current += c
    if escaped:
        return None
    if name is not None:
        if not name:
            return None
        pairs.append((name, current))
    elif current:
        return None
    return pairs


def read_config(path):
    values = {}
    with open(path, "r", encoding="ascii") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line or line.startswith("#") or "=" not in line:
                continue
            key, value = line.split("=", 1)
            values[key] = value
    return values


def make_ca(directory):
    os.makedirs(directory, exist_ok=True)
    d = directory
    ext = os.path.join(d, "server.ext")
    with open(ext, "w") as f:
        # Only the address: "localhost" is a wrong host name for it.
        f.write("subjectAltName=IP:127.0.0.1\n"
                "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    subprocess.run(["openssl", "req", "-x509"] + ec + ["-keyout", d + "/ca.key", "-out", d + "/ca.pem",
                    "-days", "2", "-subj", "/CN=QK online test CA",
                    "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"], **quiet)
    subprocess.run(["openssl", "req"] + ec + ["-keyout", d + "/server.key", "-out", d + "/server.csr",
                    "-subj", "/CN=127.0.0.1"], **quiet)
    subprocess.run(["openssl", "x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.pem",
                    "-CAkey", d + "/ca.key", "-CAcreateserial", "-out", d + "/server.pem", "-days", "2",
                    "-extfile", ext], **quiet)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def now_ms(self):
        if self.server.options.clock == "client":
            try:
                return int(self.headers.get("X-QK-Console-Time", "0"))
            except ValueError:
                return 0
        return int(time.time() * 1000)

    def auth(self, user_key, password_key):
        expected_user = self.server.config.get(user_key, "")
        expected_password = self.server.config.get(password_key, "")
        header = self.headers.get("Authorization", "")
        if not header.startswith("Basic "):
            return "none"
        try:
            user, _, password = base64.b64decode(header[6:]).decode("ascii").partition(":")
        except Exception:
            return "bad"
        return "ok" if (expected_user and user == expected_user and password == expected_password) else "bad"

    def answer(self, status, body):
        data = body.encode("ascii") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_request_line(self, path, fields, auth, status):
        entry = {"time": self.now_ms(), "method": self.command, "path": path, "auth": auth,
                 "user_agent": self.headers.get("User-Agent", ""), "fields": fields, "status": status}
        # Field values that are credentials never reach the log.
        entry["fields"] = [[n, "***" if "password" in n or n in SECRET_FIELDS else v] for n, v in fields]
        with self.server.log_lock:
            self.server.log.write(json.dumps(entry) + "\n")
            self.server.log.flush()

    def do_GET(self):
        self.handle_any([])

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        if length > MAX_BODY:
            self.answer(413, "result=error\ncode=20413\ntype=heavy\n")
            return
        body = self.rfile.read(length).decode("ascii", "replace")
        self.handle_any(urllib.parse.parse_qsl(body, keep_blank_values=True, strict_parsing=False))

    def handle_any(self, fields):
        path = urllib.parse.urlsplit(self.path).path
        opts = self.server.options
        status, body, auth = 404, "result=error\ncode=20404\ntype=heavy\n", "none"
        service = path.strip("/").split("/")[0]
        if service in ("login", "token"):
            auth = self.auth("account_user", "account_password")
            failure = opts.failures.get(service)
            if auth != "ok":
                status, body = 401, "result=error\ncode=20401\ntype=heavy\n"
            elif failure:
                status, body = 200, "result=error\ncode=%d\ntype=%s\n" % failure
            elif service == "login":
                status, body = 200, "result=ok\n"
            else:
                token = hashlib.sha256(("token:" + self.server.config.get("account_user", "")).encode()).hexdigest()
                status, body = 200, "result=ok\nhost=127.0.0.1\ntoken=%s\n" % token
        elif service == "echo":
            auth = self.auth("request_user", "request_password")
            if auth != "ok":
                status, body = 401, "unauthorised\n"
            else:
                status, body = 200, "".join("%s=%s\n" % (n, v) for n, v in fields)
        elif service == "bytes":
            try:
                n = int(path.split("/")[2])
            except (IndexError, ValueError):
                n = -1
            if 0 <= n <= MAX_BODY:
                status, body = 200, "x" * n
        elif service == "time":
            status, body = 200, "time=%d\n" % self.now_ms()
        elif service == "tracking":
            auth = self.auth("request_user", "request_password")
            if auth != "ok":
                status, body = 401, "unauthorised\n"
            else:
                status, body = 200, self.tracking(fields)
        elif service == "gvx":
            auth = self.auth("request_user", "request_password")
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            method = (query.get("d") or [""])[0]
            if auth != "ok":
                status, body = 401, "unauthorised\n"
            else:
                with self.server.gvx_lock:
                    kind, text = self.server.gvx.answer(method, dict(fields), self.now_ms())
                status, body = 200, (text if kind is None else ("stall", text))
            path = path + "?d=" + method
        elif service == "shop":
            auth = self.auth("account_user", "account_password")
            if auth != "ok":
                status, body = 401, "result=-4012\ncustomer=204083\n"
            else:
                self.log_request_line(path, fields, auth, 200)
                self.shop(path.strip("/").split("/")[1] if path.count("/") >= 2 else "", dict(fields))
                return
        self.log_request_line(path, fields, auth, status)
        if isinstance(body, tuple):
            self.misbehave(*body)
        else:
            self.answer(status, body)

    def shop(self, operation, fields):
        user = self.server.config.get("account_user", "")
        body, kind = self.server.shop.answer(operation, fields, user)
        status = 200
        if operation == "file" and body.startswith(b"result="):
            status = 403
        if kind and kind.startswith("slow="):
            qk_shop.send_slowly(self, body, int(kind.partition("=")[2] or "0"))
            return
        if kind == "cut":
            self.send_cut(status, body)
            return
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def misbehave(self, kind, body):
        if kind == "hold":
            # Keep the client waiting; it gives up on its own clock.
            time.sleep(60)
            self.close_connection = True
            return
        if kind == "stall":
            # Past the dance floor's 20 s time-out, then the reply.
            time.sleep(25)
            self.answer(200, body)
            return
        self.send_cut(200, body.encode("ascii"))

    def send_cut(self, status, data):
        """Announces 64 bytes more than the body, sends half of it and closes."""
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data) + 64))
        self.end_headers()
        self.wfile.write(data[: len(data) // 2])
        self.wfile.flush()
        self.close_connection = True

    def tracking(self, fields):
        """The tracking service's reply text (or (kind, text) to misbehave)."""
        srv = self.server
        values = dict(fields)
        names = [n for n, _ in fields]
        action = values.get("action", "")
        with srv.tracking_lock:
            srv.tracking_counts[action] = srv.tracking_counts.get(action, 0) + 1
            number = srv.tracking_counts[action]
            switch = None
            for switch_action, switch_n, kind in srv.options.tracking_replies:
                if switch_action == action and switch_n in ("*", str(number)):
                    switch = kind
                    break
            pairs = []
            if action == "login" and names == LOGIN_FIELDS and values["env"] == "prod":
                expected_code = srv.config.get("tracking_product", "")
                expected_password = srv.config.get("tracking_password", "")
                if (expected_code and values["product_code"] == expected_code
                        and values["product_password"] == expected_password and values["token"]):
                    srv.sessions += 1
                    user = hashlib.sha256(("user:" + values["token"]).encode()).hexdigest()[:16]
                    pairs = [("product_id", "P1"), ("user_id", "U" + user), ("session_id", "S%d" % srv.sessions),
                             ("return_code", 1), ("frequency", srv.options.tracking_frequency)]
                    srv.session_ids.add("S%d" % srv.sessions)
                else:
                    pairs = [("return_code", 4)]
            elif action == "track" and names == TRACK_FIELDS and values["env"] == "prod":
                attributes = split_attributes(values["attributes"])
                ok = (values["session_id"] in srv.session_ids and 0 < len(values["tag"]) <= MAX_TAG_NAME
                      and len(values["attributes"]) <= MAX_TAG_ATTRIBUTES and attributes is not None)
                try:
                    sequence, delta = int(values["sequence"]), int(values["delta"])
                except ValueError:
                    ok = False
                if ok:
                    record = {"session_id": values["session_id"], "sequence": sequence, "delta": delta,
                              "tag": values["tag"], "attributes": values["attributes"],
                              "pairs": [[n, v] for n, v in attributes]}
                    srv.tags.write(json.dumps(record) + "\n")
                    srv.tags.flush()
                    pairs = [("return_code", 2)]
                else:
                    pairs = [("return_code", 3)]
            else:
                pairs = [("return_code", 3)]
        if switch is None:
            return tracking_reply(pairs)
        kind, _, argument = switch.partition("=")
        if kind == "code":
            return tracking_reply([("return_code", int(argument))])
        if kind == "noreturn":
            return tracking_reply([(n, v) for n, v in pairs if n != "return_code"])
        if kind == "frequency":
            return tracking_reply([(n, v) for n, v in pairs if n != "frequency"] + [("frequency", int(argument))])
        return (kind, tracking_reply(pairs))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: a free one)")
    parser.add_argument("--config", required=True, help="the game's online configuration (expected accounts)")
    parser.add_argument("--cert", help="server certificate (PEM)")
    parser.add_argument("--key", help="its key (PEM)")
    parser.add_argument("--make-ca", metavar="DIR", help="make a test CA and server certificate in DIR and use them")
    parser.add_argument("--log", default="-", help="JSON-lines request log (default: stdout)")
    parser.add_argument("--clock", choices=["real", "client"], default="real")
    parser.add_argument("--fail", action="append", default=[], metavar="SERVICE:CODE:TYPE")
    parser.add_argument("--tracking-reply", action="append", default=[], metavar="ACTION:N:KIND")
    parser.add_argument("--tracking-frequency", type=int, default=5, help="sending interval a login sets (s)")
    parser.add_argument("--tags", default=os.devnull, help="JSON-lines record of every tag received")
    parser.add_argument("--gvx-scenario", help="the dance floor's scenario (JSON)")
    parser.add_argument("--gvx-fail", action="append", default=[], metavar="METHOD:N:KIND")
    parser.add_argument("--shop-catalog", metavar="DIR", help="the song shop's catalogue directory")
    parser.add_argument("--shop-state", metavar="FILE", help="JSON record of balances and licences")
    parser.add_argument("--shop-fail", action="append", default=[], metavar="OP:N:KIND")
    opts = parser.parse_args()
    opts.shop_switches = []
    for entry in opts.shop_fail:
        switch = qk_shop.parse_switch(entry)
        if switch is None:
            parser.error("--shop-fail OP:N:KIND (OP " + ", ".join(qk_shop.OPERATIONS) + "; KIND code=R/C, cut, "
                         "slow=MS or sync)")
        opts.shop_switches.append(switch)
    opts.tracking_replies = []
    for entry in opts.tracking_reply:
        parts = entry.split(":")
        kind = parts[2] if len(parts) == 3 else ""
        if (len(parts) != 3 or parts[0] not in ("login", "track")
                or kind.partition("=")[0] not in ("code", "noreturn", "frequency", "hold", "cut")):
            parser.error("--tracking-reply ACTION:N:KIND (ACTION login or track; KIND code=K, noreturn, "
                         "frequency=F, hold or cut)")
        opts.tracking_replies.append(tuple(parts))
    opts.gvx_switches = []
    for entry in opts.gvx_fail:
        switch = qk_dancefloor.parse_switch(entry)
        if switch is None:
            parser.error("--gvx-fail METHOD:N:KIND (KIND " + ", ".join(qk_dancefloor.KINDS) + ")")
        opts.gvx_switches.append(switch)
    scenario = {}
    if opts.gvx_scenario:
        with open(opts.gvx_scenario, "r", encoding="utf-8") as f:
            scenario = json.load(f)
    opts.failures = {}
    for spec in opts.fail:
        service, code, kind = spec.split(":")
        if kind not in ("light", "heavy"):
            parser.error("--fail TYPE is light or heavy")
        opts.failures[service] = (int(code), kind)
    if opts.make_ca:
        make_ca(opts.make_ca)
        opts.cert = os.path.join(opts.make_ca, "server.pem")
        opts.key = os.path.join(opts.make_ca, "server.key")
    if not opts.cert or not opts.key:
        parser.error("--cert and --key, or --make-ca DIR")
    server = Server(("127.0.0.1", opts.port), Handler)
    server.options = opts
    server.config = read_config(opts.config)
    server.log = sys.stdout if opts.log == "-" else open(opts.log, "a", encoding="ascii")
    server.log_lock = threading.Lock()
    server.tags = open(opts.tags, "a", encoding="ascii")
    server.tracking_lock = threading.Lock()
    server.tracking_counts = {}
    server.sessions = 0
    server.session_ids = set()
    token = hashlib.sha256(("token:" + server.config.get("account_user", "")).encode()).hexdigest()
    server.gvx = qk_dancefloor.DanceFloor(scenario, opts.gvx_switches, token)
    server.gvx_lock = threading.Lock()
    server.shop = qk_shop.Shop(opts.shop_catalog, opts.shop_switches, opts.shop_state)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(opts.cert, opts.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    # The port on stderr, so a script or test can find a free one.
    sys.stderr.write("listening on 127.0.0.1:%d\n" % server.server_address[1])
    sys.stderr.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
