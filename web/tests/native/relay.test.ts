// The window shell's relay (src/native/relay.js) run as the shell runs it, in
// a context of its own, with a stand-in for the core's handler that answers
// each call with the id it was given, and each ask for events when the test
// says so.
import { readFileSync } from "node:fs";
import { runInNewContext } from "node:vm";
import { describe, expect, test } from "vitest";

const RELAY = readFileSync(new URL("../../src/native/relay.js", import.meta.url), "utf8");
const ORIGIN = "zembra://app";

interface Call {
  id: string;
  method: string;
  args: unknown[];
}

function startRelay() {
  const toCore: string[] = [];
  const replies = new Map<string, string>();
  const eventAsks: ((lines: string) => void)[] = [];
  const events: string[] = [];
  let listener: ((event: object) => void) | undefined;
  let marked = "";
  const window = {
    location: { origin: ORIGIN },
    webkit: {
      messageHandlers: {
        zembra: {
          postMessage(text: string) {
            if (text === JSON.stringify({ events: true }))
              return new Promise<string>((resolve) => eventAsks.push(resolve));
            toCore.push(text);
            let id = "unreadable";
            try {
              id = (JSON.parse(text) as Call).id;
            } catch {}
            return Promise.resolve(JSON.stringify({ result: id }));
          },
        },
      },
    },
    addEventListener: (_type: string, handler: (event: object) => void) => {
      listener = handler;
    },
    postMessage: (data: { zembraBridge: string; ticket: string; text: string }) => {
      if (data.zembraBridge === "event") events.push(data.text);
      else replies.set(data.ticket, data.text);
    },
  };
  const document = { documentElement: { setAttribute: (_name: string, value: string) => (marked = value) } };
  runInNewContext(RELAY, { window, document, JSON });

  /** Posts the page's calls in order; each resolves to the id of the core call that answered it. */
  async function page(texts: readonly string[]): Promise<string[]> {
    for (const [index, text] of texts.entries()) {
      listener?.({ source: window, origin: ORIGIN, data: { zembraBridge: "call", ticket: `t${index}`, text } });
    }
    await new Promise((resolve) => setTimeout(resolve, 0));
    return texts.map((_, index) => JSON.parse(replies.get(`t${index}`) ?? "{}").result);
  }
  return { toCore, page, window, listener: () => listener, marked: () => marked, eventAsks, events };
}

const call = (id: string, method: string, args: unknown[] = []) =>
  JSON.stringify({ id, method: `main.App.${method}`, args });
const load = call("load", "Load", [false]);
const EARLY = "relay-early-load";

describe("the relay's events", () => {
  test("asks for events from the start, posts each line to the page, asks again, and stops on an empty answer", async () => {
    const relay = startRelay();
    expect(relay.eventAsks).toHaveLength(1);
    const a = '{"data":1,"event":"progress","id":"c1"}';
    const b = '{"data":2,"event":"progress","id":"c2"}';
    relay.eventAsks[0]?.(`${a}\n${b}\n`);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(relay.events).toEqual([a, b]);
    expect(relay.eventAsks).toHaveLength(2);
    relay.eventAsks[1]?.("");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(relay.eventAsks).toHaveLength(2);
    expect(relay.toCore).toEqual([call(EARLY, "Load", [false])]);
  });
});

describe("the relay's early Load", () => {
  test("asks for the workspace as the document starts and marks the page", () => {
    const relay = startRelay();
    expect(relay.toCore).toEqual([call(EARLY, "Load", [false])]);
    expect(relay.marked()).toBe("window");
  });

  // [what, the page's calls before its Load [false], the id that answers that Load]
  test.each([
    ["a Load [false] first takes it", [], EARLY],
    ["reads before it leave it", [call("a", "Account"), call("c", "CheckAccount"), call("w", "WebApp")], EARLY],
    ["a send or a file save before it leave it", [call("s", "Send", [{}]), call("f", "SaveFile", ["a", ""])], EARLY],
    ["a Save before it drops it", [call("v", "Save", [{}])], "load"],
    ["a Load [true] before it drops it", [call("d", "Load", [true])], "load"],
    ["a Load with other arguments drops it", [call("d", "Load", [])], "load"],
    ["a message too long to read cheaply drops it", [call("v", "Save", [{ pad: "x".repeat(600) }])], "load"],
    ["a message that is not JSON drops it", ["{not json"], "load"],
    ["a second Load [false] gets a read of its own", [load], "load"],
  ] as const)("%s", async (_what, before, answeredBy) => {
    const relay = startRelay();
    const answers = await relay.page([...before, load]);
    expect(answers.at(-1)).toBe(answeredBy);
    // What was not taken early went to the core, in the page's order.
    expect(relay.toCore.slice(1)).toEqual([...before, load].filter((_, index) => answers[index] !== EARLY));
  });

  test("messages from elsewhere or not shaped as calls are not answered", async () => {
    const relay = startRelay();
    const deliver = (event: object) => relay.listener()?.(event);
    deliver({ source: {}, origin: ORIGIN, data: { zembraBridge: "call", ticket: "frame", text: load } });
    deliver({
      source: relay.window,
      origin: "http://elsewhere",
      data: { zembraBridge: "call", ticket: "o", text: load },
    });
    deliver({ source: relay.window, origin: ORIGIN, data: { zembraBridge: "call", ticket: "n", text: {} } });
    deliver({ source: relay.window, origin: ORIGIN, data: "text" });
    expect(relay.toCore).toHaveLength(1);
    // The early answer is still there for the page's own first Load.
    expect(await relay.page([load])).toEqual([EARLY]);
  });
});
