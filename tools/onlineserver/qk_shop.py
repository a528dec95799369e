"""The song shop's service for qk_online_server.py: "/shop/OPERATION".

Every request is a form POST with the console's basic authorisation
(account_user/account_password); the account names the console, which has
its own points balance and licences. Replies are "key=value" lines, each
ending in a line feed:

  result=R        0, or one of the shop library's negative results
  customer=C      the customer support code of a refusal
  balance=N       the console's points balance
  sync=0|1        whether the console must synchronise first
  total=N         number of sets the filter lets through
  set=TITLE,INCL  a content set (16 hex digits, title included 0/1); the
                  lines that follow describe it:
    pricing=ITEM,AMOUNT,CURRENCY,KIND   (none: the set is no longer sold)
    index=I                             one of its content indexes
    attr=NAME=VALUE                     VALUE percent-encoded
  content=INDEX,SIZE,TYPE   a content of the title, as sold
  need=BLOCKS,INODES        what installing some contents needs
                            (16 KiB file-system blocks, inodes)

Operations (form fields):
  connect                                 -> balance, sync
  sets title offset count attributes filter
                                          -> total, the sets [offset, offset+count)
                                             that pass the filter ("NAME=VALUE"),
                                             with the asked attributes they carry
  titlecontents title                     -> content lines
  requirement title indexes flags         -> need
  purchase title item price               -> balance; the price must be the
                                             item's and the balance enough; the
                                             licence is recorded
  manifest title index                    -> the content's manifest ("SIZE SHA256
                                             PATH" lines) or a refusal reply; a
                                             content other than 0 needs a licence
  file title index path                   -> the file's bytes (a path of the
                                             manifest only)

The catalogue is a directory (--shop-catalog DIR):
  DIR/catalog.json   {"title": "16 hex digits", "balance": 1000,
                      "sets": [{"item": 11, "price": 200, "currency": "POINTS",
                                "kind": 1, "pricing": true, "contents": [1],
                                "attributes": [["name", "Song"], ...]}]}
                     A set without "PricingSelection" among its attributes
                     counts as "RELEASED".
  DIR/content/I/...  the files of content I (0: the title's base content)
Balances and licences per console go to --shop-state FILE (JSON) after
every change. Switches (--shop-fail OP:N:KIND, N the 1-based request of OP
or "*"): code=R/C (refuse with result R, customer code C), cut (announce the
body and close half-way), slow=MS (send files in 4 KiB pieces MS apart),
sync (the reply asks for a synchronisation).
"""
import hashlib
import json
import os
import threading
import time
import urllib.parse

OPERATIONS = ("connect", "sets", "titlecontents", "requirement", "purchase", "manifest", "file")
KINDS = ("code", "cut", "slow", "sync")
FS_BLOCK = 16384
# The library's own refusals, with the customer codes the server gives them.
NO_LICENCE = (-4079, 204079)
NO_TITLE = (-4050, 204050)
REFUSED = (-4012, 204500)


def parse_switch(entry):
    parts = entry.split(":")
    if len(parts) != 3 or parts[0] not in OPERATIONS or parts[2].partition("=")[0] not in KINDS:
        return None
    return tuple(parts)


def encode(value):
    return urllib.parse.quote(value, safe=" !\"#$&'()*+,-./:;<>?@[\\]^_`{|}~")


class Shop:
    def __init__(self, directory, switches, state_path):
        self.directory = directory
        self.switches = switches
        self.state_path = state_path
        self.lock = threading.Lock()
        self.calls = {}
        self.catalog = {"title": "", "balance": 0, "sets": []}
        if directory:
            with open(os.path.join(directory, "catalog.json"), "r", encoding="utf-8") as f:
                self.catalog = json.load(f)
        self.consoles = {}
        self.manifests = {}

    # ------------------------------------------------------------ state
    def console(self, name):
        if name not in self.consoles:
            self.consoles[name] = {"balance": int(self.catalog.get("balance", 0)), "licences": []}
        return self.consoles[name]

    def save(self):
        if not self.state_path:
            return
        tmp = self.state_path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(self.consoles, f, sort_keys=True)
        os.replace(tmp, self.state_path)

    def switch(self, operation):
        self.calls[operation] = self.calls.get(operation, 0) + 1
        for op, n, kind in self.switches:
            if op == operation and n in ("*", str(self.calls[operation])):
                return kind
        return None

    # ------------------------------------------------------------ contents
    def content_dir(self, index):
        return os.path.join(self.directory, "content", str(index))

    def manifest(self, index):
        """[(path, size, sha256)] of a content, sorted by path; None when absent."""
        if index in self.manifests:
            return self.manifests[index]
        root = self.content_dir(index)
        if not self.directory or not os.path.isdir(root):
            return None
        entries = []
        for folder, _, files in os.walk(root):
            for name in files:
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, "rb") as f:
                    data = f.read()
                entries.append((rel, len(data), hashlib.sha256(data).hexdigest()))
        entries.sort()
        self.manifests[index] = entries
        return entries

    def need(self, indexes):
        blocks, inodes = 0, 0
        for index in indexes:
            entries = self.manifest(index) or []
            blocks += sum((size + FS_BLOCK - 1) // FS_BLOCK for _, size, _ in entries)
            inodes += len(entries) + 1
        return blocks, inodes

    def owned(self, console, index):
        if index == 0:
            return True
        for s in self.catalog.get("sets", []):
            if index in s.get("contents", []) and s.get("item") in console["licences"]:
                return True
        return False

    # ------------------------------------------------------------ replies
    def answer(self, operation, fields, account):
        """(body bytes, misbehaviour or None)."""
        with self.lock:
            kind = self.switch(operation)
            name, _, argument = (kind or "").partition("=")
            if name == "code":
                result, _, customer = argument.partition("/")
                return self.lines([("result", result), ("customer", customer or "0")]), None
            body = self.serve(operation, fields, account)
            if name == "sync" and not isinstance(body, bytes):
                body = [p for p in body if p[0] != "sync"] + [("sync", "1")]
            if not isinstance(body, bytes):
                body = self.lines(body)
            return body, (kind if name in ("cut", "slow") else None)

    @staticmethod
    def lines(pairs):
        return "".join("%s=%s\n" % (k, v) for k, v in pairs).encode("ascii")

    def refuse(self, code):
        return [("result", code[0]), ("customer", code[1])]

    def serve(self, operation, fields, account):
        console = self.console(account)
        title = self.catalog.get("title", "")
        if operation == "connect":
            return [("result", 0), ("balance", console["balance"]), ("sync", 0)]
        if fields.get("title", "") != title:
            return self.refuse(NO_TITLE)
        if operation == "sets":
            try:
                offset, count = int(fields.get("offset", "")), int(fields.get("count", ""))
            except ValueError:
                return self.refuse(REFUSED)
            wanted = set(n for n in fields.get("attributes", "").split(",") if n)
            filter_name, _, filter_value = fields.get("filter", "").partition("=")
            passing = []
            for s in self.catalog.get("sets", []):
                attributes = dict(s.get("attributes", []))
                if not filter_name or attributes.get(filter_name, "RELEASED") == filter_value:
                    passing.append(s)
            pairs = [("result", 0), ("total", len(passing))]
            for s in passing[offset:offset + max(0, count)]:
                pairs.append(("set", "%s,0" % s.get("title", title)))
                if s.get("pricing", True):
                    pairs.append(("pricing", "%d,%d,%s,%d" % (s["item"], s["price"], s.get("currency", "POINTS"),
                                                             s.get("kind", 1))))
                for index in s.get("contents", []):
                    pairs.append(("index", index))
                for n, v in s.get("attributes", []):
                    if n in wanted:
                        pairs.append(("attr", "%s=%s" % (n, encode(v))))
            return pairs
        if operation == "titlecontents":
            pairs = [("result", 0)]
            root = os.path.join(self.directory, "content") if self.directory else ""
            indexes = sorted(int(n) for n in os.listdir(root) if n.isdigit()) if root and os.path.isdir(root) else []
            for index in indexes:
                pairs.append(("content", "%d,%d,0" % (index, sum(size for _, size, _ in self.manifest(index)))))
            return pairs
        if operation == "requirement":
            try:
                indexes = [int(i) for i in fields.get("indexes", "").split(",")]
            except ValueError:
                return self.refuse(REFUSED)
            if any(self.manifest(i) is None for i in indexes):
                return self.refuse(NO_TITLE)
            blocks, inodes = self.need(indexes)
            return [("result", 0), ("need", "%d,%d" % (blocks, inodes))]
        if operation == "purchase":
            try:
                item, price = int(fields.get("item", "")), int(fields.get("price", ""))
            except ValueError:
                return self.refuse(REFUSED)
            match = [s for s in self.catalog.get("sets", []) if s.get("item") == item and s.get("pricing", True)]
            if not match or match[0]["price"] != price or console["balance"] < price:
                return self.refuse(REFUSED)
            if item not in console["licences"]:
                console["balance"] -= price
                console["licences"].append(item)
                self.save()
            return [("result", 0), ("balance", console["balance"])]
        if operation in ("manifest", "file"):
            try:
                index = int(fields.get("index", ""))
            except ValueError:
                return self.refuse(REFUSED)
            entries = self.manifest(index)
            if entries is None:
                return self.refuse(NO_TITLE)
            if not self.owned(console, index):
                return self.refuse(NO_LICENCE)
            if operation == "manifest":
                return "".join("%d %s %s\n" % (size, sha, path) for path, size, sha in entries).encode("ascii")
            path = fields.get("path", "")
            if path not in [p for p, _, _ in entries]:
                return self.refuse(REFUSED)
            with open(os.path.join(self.content_dir(index), path), "rb") as f:
                return f.read()
        return self.refuse(REFUSED)


def send_slowly(handler, body, milliseconds):
    handler.send_response(200)
    handler.send_header("Content-Type", "application/octet-stream")
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    for start in range(0, len(body), 4096):
        handler.wfile.write(body[start:start + 4096])
        handler.wfile.flush()
        time.sleep(milliseconds / 1000.0)
