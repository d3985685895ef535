#!/usr/bin/env python3
"""A WebSocket peer for the tests, on the websockets package: it echoes what
it receives, and a text message starting with "!" is a command:

  !close CODE REASON   close with that code and reason
  !flood N             send N small text messages as fast as the socket takes them
  !stream N RATE       send N small text messages at RATE a second, in 10 ms bursts
  !big                 send one binary frame one byte over 16 MB
  !badutf8             send a text frame whose bytes are not UTF-8
  !ping DATA           send a ping

With --bad-accept it is no WebSocket server at all: it answers every
handshake with 101 and a wrong Sec-WebSocket-Accept. It prints
"listening PORT" once ready and runs until it is killed.
"""
import argparse
import asyncio
import ssl

import websockets
from websockets.frames import Frame, Opcode


# Flood frames by count, made once: a benchmark times the client, not this.
floods = {}


async def handle(ws, path=None):
    try:
        await serve_one(ws)
    except websockets.ConnectionClosed:
        pass  # the client ended it, as the tests have it do


async def serve_one(ws):
    async for message in ws:
        if isinstance(message, str) and message.startswith("!"):
            command, _, rest = message[1:].partition(" ")
            if command == "close":
                code, _, reason = rest.partition(" ")
                await ws.close(int(code), reason)
                return
            if command == "flood":
                count = int(rest)
                # Frames written by the library's own framer, all at once.
                if count not in floods:
                    floods[count] = b"".join(Frame(Opcode.TEXT, b"m%d" % i).serialize(mask=False) for i in range(count))
                ws.transport.write(floods[count])
                continue
            if command == "stream":
                count, rate = (int(part) for part in rest.split())
                per_burst = max(1, rate // 100)
                for start in range(0, count, per_burst):
                    for i in range(start, min(count, start + per_burst)):
                        await ws.send("m%d" % i)
                    await asyncio.sleep(0.01)
                continue
            if command == "big":
                await ws.send(b"x" * (16 * 1024 * 1024 + 1))
                continue
            if command == "badutf8":
                await ws.write_frame(True, Opcode.TEXT, b"ok \xc3\x28")
                continue
            if command == "ping":
                await ws.ping(rest)
                continue
        await ws.send(message)


async def bad_accept(reader, writer):
    await reader.readuntil(b"\r\n\r\n")
    writer.write(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 b"Sec-WebSocket-Accept: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")
    await writer.drain()
    await asyncio.sleep(5)
    writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--protocols", default="", help="subprotocols the server may choose, by commas")
    parser.add_argument("--bad-accept", action="store_true")
    args = parser.parse_args()
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    if args.bad_accept:
        server = await asyncio.start_server(bad_accept, "127.0.0.1", 0)
    else:
        protocols = [p for p in args.protocols.split(",") if p] or None
        server = await websockets.serve(handle, "127.0.0.1", 0, ssl=context, subprotocols=protocols,
                                        max_size=None, compression=None)
    port = server.sockets[0].getsockname()[1]
    print("listening", port, flush=True)
    await asyncio.Future()


asyncio.run(main())
