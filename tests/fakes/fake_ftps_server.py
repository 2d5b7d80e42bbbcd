"""An FTP server on 127.0.0.1 and a free port for tests: explicit TLS required
on the control and data connections when given a certificate, plain FTP when
not. Prints "PORT n" once listening, then one line per log-in, per file sent
and per file whose sending was cut. With --hide-size it answers no SIZE.
It ends when its standard input closes."""

import argparse
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--hide-size", action="store_true")
    args = parser.parse_args()

    base = TLS_FTPHandler if args.cert else FTPHandler

    class Handler(base):
        def on_login(self, username):
            say("LOGIN " + username)

        def on_file_sent(self, file):
            say("SENT " + os.path.relpath(file, args.root))

        def on_incomplete_file_sent(self, file):
            say("CUT " + os.path.relpath(file, args.root))

        def ftp_SIZE(self, path):
            # A client then learns the size only from what arrives.
            if args.hide_size:
                self.respond("502 SIZE not implemented.")
            else:
                super().ftp_SIZE(path)

    class DataHandler(TLS_DTPHandler):
        # curl shakes hands on a data connection as soon as it is open, before
        # the command that uses it; pyftpdlib would take that for a hang-up.
        def readable(self):
            return self._ssl_accepting or super().readable()

    if args.cert:
        Handler.dtp_handler = DataHandler
        Handler.certfile = args.cert
        Handler.keyfile = args.key
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")
    Handler.authorizer = authorizer

    server = FTPServer(("127.0.0.1", 0), Handler)
    say("PORT %d" % server.socket.getsockname()[1])

    def watch_stdin():
        sys.stdin.read()
        server.close_all()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
