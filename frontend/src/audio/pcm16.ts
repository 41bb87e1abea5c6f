// The wire format of voice and of dictation recordings: mono signed 16-bit little-endian PCM at 24 kHz,
// carried as padded standard Base64.
import { decodeBase64, encodeBase64 } from "../bridge/base64";

export const SAMPLE_RATE = 24_000;
/** 40 ms of audio: the size of every captured chunk. */
export const CHUNK_FRAMES = 960;
const FULL_SCALE = 32_767;

export function floatToPcm16(samples: Float32Array): Uint8Array {
  const bytes = new Uint8Array(samples.length * 2);
  const view = new DataView(bytes.buffer);
  samples.forEach((sample, index) => {
    const clamped = Number.isNaN(sample) ? 0 : Math.max(-1, Math.min(1, sample));
    view.setInt16(index * 2, Math.round(clamped * FULL_SCALE), true);
  });
  return bytes;
}

/** A trailing odd byte is not a whole sample and is dropped. */
export function pcm16ToFloat(bytes: Uint8Array): Float32Array {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const samples = new Float32Array(Math.floor(bytes.byteLength / 2));
  for (let i = 0; i < samples.length; i += 1) samples[i] = view.getInt16(i * 2, true) / FULL_SCALE;
  return samples;
}

export const encodePcm16 = (samples: Float32Array) => encodeBase64(floatToPcm16(samples));
export const decodePcm16 = (base64: string) => pcm16ToFloat(decodeBase64(base64));

export const framesToMs = (frames: number) => Math.round(frames / (SAMPLE_RATE / 1000));
