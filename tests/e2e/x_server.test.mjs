// The harness's own X server. The tests and benchmarks start and end many windows on one
// server, often the next just after the last one ended: a server that reset itself whenever
// its last client left could turn the next program away ("no display could be opened").
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { runCommand, startXServer } from "./harness.mjs";

describe("the harness's X server", () => {
  let x;
  let env;

  before(async () => {
    x = await startXServer();
    env = { ...process.env, DISPLAY: x.display };
  });

  after(() => x?.stop());

  async function xdotool(...args) {
    const ran = await runCommand("xdotool", args, env);
    assert.equal(ran.code, 0, `xdotool ${args.join(" ")}: ${ran.stderr}`);
    return ran.stdout.trim();
  }

  it("keeps its state when its only client leaves", async () => {
    // A server that resets puts the pointer back in the middle of the screen.
    for (const [px, py] of [
      [5, 7],
      [1900, 3],
    ]) {
      await xdotool("mousemove", String(px), String(py));
      assert.match(await xdotool("getmouselocation"), new RegExp(`^x:${px} y:${py} `));
    }
  });
});
