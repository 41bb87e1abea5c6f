// The audio-thread half of voice and dictation: the capture and playback processors. It is
// served as a file of its own, because the page's content policy runs scripts
// only from the program itself (never from blob: addresses).
// 40 ms at 24 kHz: the same size as CHUNK_FRAMES in pcm16.ts.
const CHUNK_FRAMES = 960;

class CaptureProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.buffer = new Float32Array(CHUNK_FRAMES);
    this.filled = 0;
  }

  process(inputs) {
    const channel = inputs[0] && inputs[0][0];
    if (!channel) return true;
    let offset = 0;
    while (offset < channel.length) {
      const take = Math.min(channel.length - offset, CHUNK_FRAMES - this.filled);
      this.buffer.set(channel.subarray(offset, offset + take), this.filled);
      this.filled += take;
      offset += take;
      if (this.filled === CHUNK_FRAMES) {
        const full = this.buffer;
        this.buffer = new Float32Array(CHUNK_FRAMES);
        this.filled = 0;
        this.port.postMessage(full, [full.buffer]);
      }
    }
    return true;
  }
}

// Items play in order. A drained item stays at the head while it is the only
// one, so late chunks of the same reply keep adding to one played count.
class PlaybackProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.awaitingIdle = false;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.type === "push") {
      const samples = message.samples;
      if (!samples || samples.length === 0) return;
      const last = this.queue[this.queue.length - 1];
      if (last && last.itemId === message.itemId) last.chunks.push(samples);
      else this.queue.push({ itemId: message.itemId, chunks: [samples], offset: 0, rendered: 0 });
      this.awaitingIdle = true;
    } else if (message.type === "flush") {
      const item = this.queue.find((entry) => entry.itemId === message.itemId);
      this.port.postMessage({ type: "flushed", itemId: message.itemId, frames: item ? item.rendered : 0 });
      this.queue = [];
      this.awaitingIdle = false;
    } else if (message.type === "stop") {
      this.queue = [];
      this.awaitingIdle = false;
    }
  }

  process(inputs, outputs) {
    const output = outputs[0];
    const first = output && output[0];
    if (!first) return true;
    let written = 0;
    while (written < first.length && this.queue.length > 0) {
      const item = this.queue[0];
      if (item.chunks.length === 0) {
        if (this.queue.length === 1) break;
        this.queue.shift();
        continue;
      }
      const chunk = item.chunks[0];
      const take = Math.min(first.length - written, chunk.length - item.offset);
      first.set(chunk.subarray(item.offset, item.offset + take), written);
      written += take;
      item.offset += take;
      item.rendered += take;
      if (item.offset >= chunk.length) {
        item.chunks.shift();
        item.offset = 0;
      }
    }
    first.fill(0, written);
    for (let channel = 1; channel < output.length; channel += 1) output[channel].set(first);
    if (this.awaitingIdle && this.queue.every((entry) => entry.chunks.length === 0)) {
      this.awaitingIdle = false;
      this.port.postMessage({ type: "idle" });
    }
    return true;
  }
}

registerProcessor("zintra-voice-capture", CaptureProcessor);
registerProcessor("zintra-voice-playback", PlaybackProcessor);
