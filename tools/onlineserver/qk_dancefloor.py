"""The online dance floor's service for qk_online_server.py: "/gvx/?d=METHOD".

Replies are "key=value;" pairs ending with "check=N", N the zlib crc32 of
the reply up to and including its last ";". A scenario file (JSON) drives
the service; every value is optional:

  {"origin": 1000000.0,                 server seconds at console time 0
   "sendscore_interval": 15, "happyhour": 61200, "happyhour_duration": 3600,  (seconds)
   "songs": [{"id": 1620, "start": 30, "end": 230,   seconds after origin
              "display_next_song_time": 10, "rankwait": 2,
              "theme_result_duration": 5, "coach_result_duration": 5,
              "sessionToWorldResultTime": 5, "requestPlaylistTime": 240,
              "mode": 1, "community1name": "Cats", "community2name": "Dogs",
              "next": [1740], "nextmode": 2, "nextsong": 1740,
              "vote_results": [[1740, 60.5]], "vote_end": 220,
              "theme_scores": [5400, 5000],      the two sides' scores (mode 1)
              "coach_scores": [5400, 5000],      the coaches' scores (mode 3)
              "stars": 40, "stars_after": 60,        world stars before and after it
              "stars_for_unlock": 100, "last_song_unlocked": 0,
              "next_unlocked_song_id": 0}],
   "peers": [{"name": "Ann", "avatar": 3, "country": 33, "onlinescore": 500,
              "curve": [[0, 0], [200, 9000]]}],   score at song seconds
   "world": {"countries": [[33, 12]], "stars_week": [[33, 400]],
             "weekly_stars": 400, "total_stars": 12000, "next_bb": 600}}

Real clients' connections, scores and votes join the ranks and counts, so
several consoles see each other. Switches (--gvx-fail METHOD:N:KIND, N the
1-based call of that method or "*"): badcheck, nocheck, err=K (stat 0),
nomethod, stall (no answer for 25 s), long (a reply past 3 KB).
"""
import hashlib
import time
import zlib

METHODS = {"getServerTime": 1350, "getPlayListPos": 1444, "sendVote": 840, "getMyRank": 914,
           "connectToGVX": 1166, "disconnectFromGVX": 1695, "getCommunityStats": 1812, "sendScore": 934,
           "getVantors2": 1374, "checkToken": 1023}
KINDS = ("badcheck", "nocheck", "err", "nomethod", "stall", "long")


def reply_text(pairs, kind=None):
    text = "".join("%s=%s;" % (k, v) for k, v in pairs)
    crc = zlib.crc32(text.encode("ascii")) & 0xFFFFFFFF
    if kind == "badcheck":
        crc ^= 1
    if kind == "nocheck":
        return text
    return text + "check=%d" % crc


def parse_switch(entry):
    parts = entry.split(":")
    if len(parts) != 3 or parts[0] not in METHODS or parts[2].partition("=")[0] not in KINDS:
        return None
    return tuple(parts)


class DanceFloor:
    def __init__(self, scenario, switches, valid_token):
        self.scenario = scenario or {}
        self.switches = switches
        self.valid_token = valid_token
        self.calls = {}
        self.sessions = {}
        self.next_sid = 0
        self.scores = {}   # (sid, song) -> total score
        self.votes = {}    # song -> count

    def seconds(self, now_ms):
        return float(self.scenario.get("origin", 1000000.0)) + now_ms / 1000.0

    def songs(self):
        return self.scenario.get("songs") or [{"id": 1620, "start": 30, "end": 230}]

    def current_song(self, t):
        origin = float(self.scenario.get("origin", 1000000.0))
        songs = self.songs()
        for song in songs:
            if t < origin + float(song.get("end", 0)) + float(song.get("rankwait", 2)):
                return song
        return songs[-1]

    def named_song(self, song_id, t):
        """The song the console names: after a song the clock may already point
        at the next one while the console still asks about the one it danced.
        Of several plays of that song, the latest one started; the clock's song
        when the name matches none."""
        origin = float(self.scenario.get("origin", 1000000.0))
        named = [s for s in self.songs() if int(s.get("id", 0)) == song_id]
        started = [s for s in named if origin + float(s.get("start", 0)) <= t]
        if started:
            return started[-1]
        return named[0] if named else self.current_song(t)

    def peer_score(self, peer, song_seconds):
        curve = peer.get("curve") or [[0, 0]]
        score = curve[0][1]
        for (t0, s0), (t1, s1) in zip(curve, curve[1:]):
            if t0 <= song_seconds <= t1 and t1 > t0:
                return int(s0 + (s1 - s0) * (song_seconds - t0) / (t1 - t0))
            if song_seconds > t1:
                score = s1
        return int(score)

    def ranking(self, song, song_id, t):
        """(name, avatar, country, score, onlinescore, sid) of everyone on the song, best first."""
        origin = float(self.scenario.get("origin", 1000000.0))
        song_seconds = t - origin - float(song.get("start", 0))
        rows = []
        for peer in self.scenario.get("peers", []):
            rows.append((peer.get("name", "peer"), int(peer.get("avatar", 0)), int(peer.get("country", 0)),
                         self.peer_score(peer, song_seconds), int(peer.get("onlinescore", 0)), None))
        for sid, player in self.sessions.items():
            rows.append((player["name"], player["avatar"], player["country"],
                         self.scores.get((sid, song_id), 0), player["onlinescore"], sid))
        rows.sort(key=lambda r: (-r[3], r[0]))
        return rows

    @staticmethod
    def theme_scores(song, key):
        """A community theme's two sides' scores, as the reply names them."""
        scores = list(song.get("theme_scores", [])) + [0, 0]
        return [(key % i, int(scores[i])) for i in range(2)]

    @staticmethod
    def coach_scores(song):
        """A coach theme's four coaches' scores, as the reply names them."""
        scores = list(song.get("coach_scores", [])) + [0, 0, 0, 0]
        return [("score_coach%d" % i, int(scores[i])) for i in range(4)]

    def count(self):
        return len(self.scenario.get("peers", [])) + len(self.sessions)

    def answer(self, method, fields, now_ms):
        """(kind, text): kind None for a plain reply, "stall" to hold it back."""
        n = self.calls[method] = self.calls.get(method, 0) + 1
        switch = None
        for s_method, s_n, kind in self.switches:
            if s_method == method and s_n in ("*", str(n)):
                switch = kind
                break
        if method not in METHODS:
            return None, reply_text([("stat", 0), ("err", 13)])
        pairs = self.pairs(method, fields, now_ms)
        kind, _, argument = (switch or "").partition("=")
        if kind == "err":
            pairs = [("method_id", METHODS[method]), ("stat", 0), ("err", int(argument))]
        elif kind == "nomethod":
            pairs = [(k, v) for k, v in pairs if k != "method_id"]
        elif kind == "long":
            pairs = pairs + [("pad", "x" * 3200)]
        if kind == "stall":
            return "stall", reply_text(pairs)
        return None, reply_text(pairs, kind if kind in ("badcheck", "nocheck") else None)

    def pairs(self, method, fields, now_ms):
        t = self.seconds(now_ms)
        head = [("method_id", METHODS[method]), ("stat", 1), ("err", 0)]
        sid = fields.get("sid", "")
        # The world figures are everyone's: the menus ask them before the
        # player has a session (a wrong-session answer would end every call
        # then in flight, the dancer count with it).
        needs_session = method in ("sendVote", "getMyRank", "sendScore", "disconnectFromGVX")
        if needs_session and sid not in self.sessions:
            return [("method_id", METHODS[method]), ("stat", 0), ("err", 3)]
        sc = self.scenario
        if method == "checkToken":
            if fields.get("token") != self.valid_token:
                return [("method_id", 1023), ("stat", 0), ("err", 14)]
            return head
        if method == "getServerTime":
            # The happy hour goes out in milliseconds of the day.
            return head + [("t", "%.3f" % t), ("sendscore_interval", sc.get("sendscore_interval", 15)),
                           ("happyhour", int(float(sc.get("happyhour", 61200)) * 1000)),
                           ("happyhour_duration", int(float(sc.get("happyhour_duration", 3600)) * 1000))]
        if method == "connectToGVX":
            if fields.get("token") != self.valid_token:
                return [("method_id", 1166), ("stat", 0), ("err", 14)]
            self.next_sid += 1
            new_sid = hashlib.sha256(("sid:%d" % self.next_sid).encode()).hexdigest()[:16]
            self.sessions[new_sid] = {"name": fields.get("name", ""), "avatar": int(fields.get("avatar", "0") or 0),
                                      "country": int(fields.get("pays", "0") or 0),
                                      "onlinescore": int(fields.get("onlinescore", "0") or 0)}
            return head + [("sid", new_sid), ("count", self.count())]
        if method == "disconnectFromGVX":
            self.sessions.pop(sid, None)
            return head
        if method == "getCommunityStats":
            return head + [("count", self.count())]
        if method == "sendVote":
            song = int(fields.get("song_id", "0") or 0)
            self.votes[song] = self.votes.get(song, 0) + 1
            return head
        origin = float(sc.get("origin", 1000000.0))
        song = self.current_song(t)
        if method == "getPlayListPos":
            at = lambda key, default=0: "%.3f" % (origin + float(song.get(key, default)))
            span = lambda key, default=0: "%.3f" % float(song.get(key, default))
            out = head + [("unique_song_id", song["id"]), ("pos", self.songs().index(song)),
                          ("start", at("start")), ("end", at("end")),
                          ("display_next_song_time", span("display_next_song_time", 10)),
                          ("theme_result_duration", span("theme_result_duration", 5)),
                          ("coach_result_duration", span("coach_result_duration", 5)),
                          ("sessionToWorldResultTime", span("sessionToWorldResultTime", 5)),
                          ("requestPlaylistTime", at("requestPlaylistTime", float(song.get("end", 0)) + 10)),
                          ("mode", song.get("mode", 0)),
                          ("community1name", song.get("community1name", "")),
                          ("community2name", song.get("community2name", "")),
                          ("current_star_count", song.get("stars", 0)),
                          ("star_count_for_unlock", song.get("stars_for_unlock", 0))]
            if "rankwait" in song:
                out.append(("rankwait", span("rankwait")))
            nexts = song.get("next", [])
            out += [("votenumchoices", len(nexts)), ("nextmode", song.get("nextmode", 1)),
                    ("nextsong", song.get("nextsong", 0))]
            out += [("next%d" % (i + 1), s) for i, s in enumerate(nexts)]
            results = song.get("vote_results", [])
            out.append(("votenumresult", len(results)))
            for i, (s, pct) in enumerate(results):
                out += [("vote%d_song" % (i + 1), s), ("vote%d" % (i + 1), pct)]
            out += [("vote_end", at("vote_end", song.get("end", 0))),
                    ("last_song_unlocked", song.get("last_song_unlocked", 0))]
            return out
        # Scores, ranks and stars are those of the song the console names.
        song_id = int(fields.get("song_id", "0") or 0)
        song = self.named_song(song_id, t)
        if method == "sendScore":
            self.scores[(sid, song_id)] = int(fields.get("total_score", "0") or 0)
            rows = self.ranking(song, song_id, t)
            rank = next((i + 1 for i, r in enumerate(rows) if r[5] == sid), 0)
            return (head + [("count", self.count()), ("rank", rank)] + self.theme_scores(song, "score_theme_%d") +
                    self.coach_scores(song))
        if method == "getMyRank":
            # The console's online score as it asks, before this rank raises it.
            self.sessions[sid]["onlinescore"] = int(fields.get("onlinescore", "0") or 0)
            rows = self.ranking(song, song_id, t)
            rank = next((i + 1 for i, r in enumerate(rows) if r[5] == sid), 0)
            out = head + [("count", self.count()), ("total", len(rows)), ("myrank", rank),
                          ("numscores", len(rows))]
            for i, r in enumerate(rows):
                out += [("avatar%d" % i, r[1]), ("name%d" % i, r[0]), ("pays%d" % i, r[2]),
                        ("score%d" % i, r[3]), ("rank%d" % i, i + 1), ("onlinescore%d" % i, r[4])]
            out += self.theme_scores(song, "score_theme%d") + self.coach_scores(song)
            if "stars_for_unlock" in song:
                out += [("current_star_count", song.get("stars_after", song.get("stars", 0))),
                        ("star_count_for_unlock", song["stars_for_unlock"]),
                        ("next_unlocked_song_id", song.get("next_unlocked_song_id", 0))]
            return out
        if method == "getVantors2":
            world = sc.get("world", {})
            out = head
            countries = world.get("countries", [])
            out += [("country_count", len(countries))]
            for i, (c, num) in enumerate(countries):
                out += [("country_%d" % i, c), ("country_num_%d" % i, num)]
            stars = world.get("stars_week", [])
            out += [("stars_week_count", len(stars))]
            for i, (c, num) in enumerate(stars):
                out += [("stars_week_country_%d" % i, c), ("stars_week_num_%d" % i, num)]
            out += [("weekly_stars", world.get("weekly_stars", 0)),
                    ("current_star_count", world.get("total_stars", 0)),
                    ("next_bb", "%.3f" % (t + float(world.get("next_bb", 600))))]
            return out
        return head
