"""Usage: ocsp_front.py FOLDER OWNER_PID

Serves `openssl ocsp` over HTTP and HTTPS on loopback; its own server would listen on every address. Prints the
ports and goes into the background, where it ends as soon as the folder or the owner is gone.

It reads from the folder: `options` (for openssl ocsp), `server.pem` and `server.key`, `canned` (a whole answer),
`algorithm` (the DER of an AlgorithmIdentifier).
It writes there: `request` (the last one, as it came), `hung-up` (once a client has given up) and `relabelled.der`.
The path of a request chooses what happens; see `answer`.
"""

import os
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
from pathlib import Path

HEADER = b"HTTP/1.0 200 OK\r\nContent-Type: application/ocsp-response\r\n\r\n"

folder = Path(sys.argv[1])
owner = int(sys.argv[2])


def read_request(client):
    with client.makefile("rb") as stream:
        lines = [stream.readline()]
        while lines[-1].strip():
            lines.append(stream.readline())
        lengths = [int(line.split(b":")[1]) for line in lines if line.startswith(b"Content-Length:")]
        body = stream.read(sum(lengths))
    (folder / "request").write_bytes(b"".join(lines) + body)
    return lines[0].split()[1], body


def ask_openssl(request):
    command = ["openssl", "ocsp", "-reqin", "-", "-respout", "response.der", "-noverify"]
    (folder / "response.der").unlink(missing_ok=True)
    options = (folder / "options").read_text().split()
    subprocess.run(command + options, input=request, cwd=folder, capture_output=True, check=False)
    return (folder / "response.der").read_bytes()


def element(data, at):
    """The start and the end of the content of the DER element at `at`."""
    length = data[at + 1]
    start = at + 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[start : start + count], "big")
        start += count
    return start, start + length


def encode(tag, content):
    size = len(content)
    if size < 0x80:
        return bytes([tag, size]) + content
    digits = size.to_bytes((size.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(digits)]) + digits + content


def members(data):
    """The whole elements inside the constructed one that `data` holds."""
    start, end = element(data, 0)
    items = []
    while start < end:
        after = element(data, start)[1]
        items.append(data[start:after])
        start = after
    return items


def relabelled(response, algorithm):
    """The response with `algorithm` in place of the one that its signature names."""
    status, tagged = members(response)
    (response_bytes,) = members(tagged)
    kind, octets = members(response_bytes)
    start, end = element(octets, 0)
    parts = members(octets[start:end])
    parts[1] = algorithm
    basic = encode(0x30, b"".join(parts))
    return encode(0x30, status + encode(0xA0, encode(0x30, kind + encode(0x04, basic))))


def keep_sending(client, piece, pause):
    try:
        client.sendall(HEADER)
        while True:
            client.sendall(piece)
            time.sleep(pause)
    except OSError:
        pass


def answer(client, path, request):
    if path == b"/canned":
        client.sendall((folder / "canned").read_bytes())
    elif path == b"/relabelled":
        response = relabelled(ask_openssl(request), (folder / "algorithm").read_bytes())
        (folder / "relabelled.der").write_bytes(response)
        client.sendall(HEADER + response)
    elif path == b"/reset":
        client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    elif path in (b"/silent", b"/dripping", b"/endless"):
        if path == b"/silent":
            client.recv(1)
        else:
            keep_sending(client, *((b"x", 0.05) if path == b"/dripping" else (bytes(65536), 0)))
        (folder / "hung-up").touch()
    else:
        client.sendall(HEADER + ask_openssl(request))


def serve(listener, secure):
    while True:
        client, _ = listener.accept()
        try:
            if secure:
                context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                context.load_cert_chain(folder / "server.pem", folder / "server.key")
                client = context.wrap_socket(client, server_side=True)
            answer(client, *read_request(client))
        except (OSError, IndexError):
            pass
        finally:
            client.close()


def owner_lives():
    try:
        return Path(f"/proc/{owner}/stat").read_text().rpartition(")")[2].split()[0] != "Z"
    except OSError:
        return False


def main():
    # Nothing accepts at the third port, so its clients are connected and never answered. The fourth refuses them.
    listeners = [socket.create_server(("127.0.0.1", 0)) for _ in range(3)]
    refusing = socket.socket()
    refusing.bind(("127.0.0.1", 0))
    print(*(each.getsockname()[1] for each in [*listeners, refusing]), flush=True)
    if os.fork():
        return
    for listener, secure in zip(listeners, (False, True)):
        threading.Thread(target=serve, args=(listener, secure), daemon=True).start()
    while folder.exists() and owner_lives():
        time.sleep(0.05)


main()
