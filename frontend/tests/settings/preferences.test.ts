import { beforeEach, describe, expect, it, vi } from "vitest";
import { normalizeScheduling, readScheduling, toggleDay, updateScheduling } from "../../src/settings/scheduling";
import { currencyCell, setCurrency } from "../../src/appearance/currency";
import {
  contextLabel,
  curatedModels,
  modelDetail,
  normalizeCatalogue,
  priceLabel,
  readChatModel,
  writeChatModel,
} from "../../src/assistant/engine/chatModels";
import { parseMemoryText } from "../../src/settings/memoryText";
import { escalationMinutes } from "../../src/settings/CategoriesSection";

beforeEach(() => localStorage.clear());

describe("scheduling preferences", () => {
  it("normalise what is stored", () => {
    localStorage.setItem(
      "zintra.schedulingPreferences",
      JSON.stringify({ slotStepMinutes: 2, workingDays: [7, 1, 1], bufferMinutes: 2.5 }),
    );
    const read = readScheduling();
    expect(read.slotStepMinutes).toBe(5);
    expect(read.workingDays).toEqual([1]);
    expect(read.bufferMinutes).toBe(10);
  });

  it.each([
    [{ workStartTime: "24:00", workEndTime: "9:00", breakStart: "", breakEnd: "13:60" }, ["09:00", "18:00", "", "14:00"]],
    [{ workStartTime: "07:30", workEndTime: "23:59", breakStart: "12:00", breakEnd: 5 }, ["07:30", "23:59", "12:00", "14:00"]],
  ])("read clock times %j", (input, [start, end, breakStart, breakEnd]) => {
    expect(normalizeScheduling(input)).toMatchObject({ workStartTime: start, workEndTime: end, breakStart, breakEnd });
  });

  it("fall back to the defaults for an unreadable record and clamp the minutes", () => {
    localStorage.setItem("zintra.schedulingPreferences", "{not json");
    expect(readScheduling().preferredTime).toBe("balanced");
    expect(normalizeScheduling({ slotStepMinutes: 999, bufferMinutes: -4, preferredTime: "evening" })).toMatchObject({
      slotStepMinutes: 240,
      bufferMinutes: 0,
      preferredTime: "balanced",
    });
  });

  it("bring Monday to Friday back when every working day is turned off", () => {
    let days = [1];
    days = toggleDay(days, 1);
    expect(updateScheduling({ workingDays: days }).workingDays).toEqual([1, 2, 3, 4, 5]);
    expect(toggleDay([1, 5], 0)).toEqual([0, 1, 5]);
    const stored = JSON.parse(localStorage.getItem("zintra.schedulingPreferences")!);
    expect(stored.workingDays).toEqual([1, 2, 3, 4, 5]);
  });
});

describe("display currency", () => {
  it("is stored and announced in the page", () => {
    const heard = vi.fn();
    window.addEventListener("zintra:currency-changed", (e) => heard((e as CustomEvent).detail));
    setCurrency("CHF");
    expect(currencyCell.read()).toBe("CHF");
    expect(heard).toHaveBeenCalledWith("CHF");
    localStorage.setItem("zintra.currency", "BTC");
    expect(currencyCell.read()).toBe("EUR");
  });
});

describe("chat models", () => {
  const catalogue = normalizeCatalogue({
    defaultModel: "DeepSeek/chat-v3",
    routingEnabled: true,
    models: [
      { id: "deepseek/chat-v3", name: "DeepSeek V3", contextLength: 64_000, promptUsdPerMillion: 0.3, completionUsdPerMillion: 1 },
      { id: "openai/gpt-x:free", name: "GPT X free", contextLength: 900_000 },
      { id: "openai/gpt-x", name: "GPT X", contextLength: 128_000, promptUsdPerMillion: 2, completionUsdPerMillion: 8 },
      { id: "anthropic/a", name: "A", contextLength: 200_000 },
      { id: "anthropic/b", name: "B", contextLength: 200_000, promptUsdPerMillion: 3, completionUsdPerMillion: 15 },
      { id: "anthropic/c", name: "C", contextLength: 200_000, promptUsdPerMillion: 1, completionUsdPerMillion: 5 },
      { id: "google/g:beta", name: "G beta", contextLength: 1_000_000 },
      { id: "", name: "no id" },
    ],
  });

  it("curate the default, then one pick per provider in order", () => {
    expect(curatedModels(catalogue).map((model) => model.id)).toEqual(["deepseek/chat-v3", "openai/gpt-x", "anthropic/c"]);
    expect(curatedModels({ ...catalogue, defaultModel: "missing/model" })[0].id).toBe("deepseek/chat-v3");
  });

  it.each([
    [null, null],
    [0, "free"],
    [0.5, "$0.50"],
    [99.994, "$99.99"],
    [150, "$150"],
  ])("show a price of %s as %s", (price, label) => {
    expect(priceLabel(price)).toBe(label);
  });

  it.each([
    [128_000, "128k"],
    [1_048_576, "1M"],
    [1_500_000, "1.5M"],
    [2_000_000, "2M"],
    [512, "512"],
    [0, null],
  ])("show a context of %s tokens as %s", (tokens, label) => {
    expect(contextLabel(tokens)).toBe(label);
  });

  it("describe a model by price and context", () => {
    expect(modelDetail(catalogue.models[2], "price not listed")).toBe("$2.00 / $8.00 per 1M · 128k ctx");
    expect(modelDetail(catalogue.models[3], "price not listed")).toBe("price not listed · 200k ctx");
  });

  it("store the chosen id trimmed and remove it for the automatic choice", () => {
    writeChatModel("  openai/gpt-x ");
    expect(localStorage.getItem("zintra.chatModel")).toBe("openai/gpt-x");
    expect(readChatModel()).toBe("openai/gpt-x");
    writeChatModel("   ");
    expect(localStorage.getItem("zintra.chatModel")).toBeNull();
    expect(readChatModel()).toBeNull();
  });
});

describe("profile and memory documents", () => {
  it("group entries under their titles and drop empty groups", () => {
    const groups = parseMemoryText(
      "# USER.md\n\nloose line\n## Habits\n- Plans on Sunday\n* Walks at noon\n## Empty\n\n## Work\n  - Writes mornings",
      "# USER.md",
    );
    expect(groups).toEqual([
      { title: null, entries: [{ text: "loose line", until: null }] },
      {
        title: "Habits",
        entries: [
          { text: "Plans on Sunday", until: null },
          { text: "Walks at noon", until: null },
        ],
      },
      { title: "Work", entries: [{ text: "Writes mornings", until: null }] },
    ]);
    expect(parseMemoryText("# USER.md\n\n  \n", "# USER.md")).toEqual([]);
  });

  it("show a memory's expiry as a badge and the text without it", () => {
    const [group] = parseMemoryText(
      "# MEMORY.md\n## Plans\n- Trip to Lyon ( expires : 2027-03-01 ) \n- No date (expires soon)",
      "# MEMORY.md",
      true,
    );
    expect(group.entries).toEqual([
      { text: "Trip to Lyon", until: "2027-03-01" },
      { text: "No date (expires soon)", until: null },
    ]);
  });
});

describe("category form", () => {
  it.each([
    ["45.4", 45],
    ["-3", 0],
    ["5000", 1440],
    ["", 30],
    ["soon", 30],
  ])("reads a repeat of %j as %i minutes", (text, minutes) => {
    expect(escalationMinutes(text)).toBe(minutes);
  });
});
