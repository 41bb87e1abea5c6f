// The model that answers in the main chat: the stored choice, the catalogue's
// curated short list, and the labels of a model's price and context size.
import { createCell } from "../../storage/cell";

export interface ChatModel {
  id: string;
  name: string;
  contextLength: number | null;
  promptUsdPerMillion: number | null;
  completionUsdPerMillion: number | null;
}

export interface ModelCatalogue {
  models: ChatModel[];
  defaultModel: string;
  routingEnabled: boolean;
}

const PROVIDERS = ["deepseek", "xiaomi", "openai", "anthropic", "google", "moonshotai", "qwen", "x-ai", "meta-llama", "mistralai"];

const chatModelCell = createCell<string>({ key: "zintra.chatModel", defaultValue: "", parse: (text) => text.trim() });

export function readChatModel(): string | null {
  return chatModelCell.read() || null;
}

export function writeChatModel(id: string | null): void {
  const trimmed = id?.trim() ?? "";
  if (trimmed) chatModelCell.write(trimmed);
  else chatModelCell.remove();
}

const finiteOrNull = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) ? value : null);

function normalizeModel(input: unknown): ChatModel | null {
  if (typeof input !== "object" || input === null) return null;
  const raw = input as Record<string, unknown>;
  if (typeof raw.id !== "string" || raw.id.trim() === "") return null;
  return {
    id: raw.id,
    name: typeof raw.name === "string" && raw.name.trim() ? raw.name : raw.id,
    contextLength: finiteOrNull(raw.contextLength),
    promptUsdPerMillion: finiteOrNull(raw.promptUsdPerMillion),
    completionUsdPerMillion: finiteOrNull(raw.completionUsdPerMillion),
  };
}

export function normalizeCatalogue(input: unknown): ModelCatalogue {
  const raw = typeof input === "object" && input !== null ? (input as Record<string, unknown>) : {};
  return {
    models: (Array.isArray(raw.models) ? raw.models : []).map(normalizeModel).filter((model): model is ChatModel => model !== null),
    defaultModel: typeof raw.defaultModel === "string" ? raw.defaultModel : "",
    routingEnabled: raw.routingEnabled === true,
  };
}

/** Better of two models of one provider: the longer context, then the lower prompt price. */
function betterPick(a: ChatModel, b: ChatModel): ChatModel {
  const context = (model: ChatModel) => model.contextLength ?? 0;
  if (context(a) !== context(b)) return context(a) > context(b) ? a : b;
  const price = (model: ChatModel) => model.promptUsdPerMillion ?? Infinity;
  return price(b) < price(a) ? b : a;
}

/** The default model, then one pick per provider in the provider order. */
export function curatedModels(catalogue: ModelCatalogue): ChatModel[] {
  const list: ChatModel[] = [];
  const wanted = catalogue.defaultModel.toLowerCase();
  const fallback = catalogue.models.find((model) => model.id.toLowerCase() === wanted);
  if (fallback) list.push(fallback);
  for (const provider of PROVIDERS) {
    const candidates = catalogue.models.filter((model) => model.id.toLowerCase().startsWith(`${provider}/`) && !model.id.includes(":"));
    if (candidates.length === 0) continue;
    const pick = candidates.reduce(betterPick);
    if (!list.some((model) => model.id === pick.id)) list.push(pick);
  }
  return list;
}

export function priceLabel(usdPerMillion: number | null): string | null {
  if (usdPerMillion === null) return null;
  if (usdPerMillion === 0) return "free";
  return usdPerMillion < 100 ? `$${usdPerMillion.toFixed(2)}` : `$${Math.round(usdPerMillion)}`;
}

export function contextLabel(tokens: number | null): string | null {
  if (tokens === null || tokens <= 0) return null;
  if (tokens >= 1_000_000) return `${Number((tokens / 1_000_000).toFixed(1))}M`;
  if (tokens >= 1_000) return `${Math.round(tokens / 1_000)}k`;
  return String(tokens);
}

/** The detail line of a model: its prices and context size. */
export function modelDetail(model: ChatModel, notListed: string): string {
  const prompt = priceLabel(model.promptUsdPerMillion);
  const completion = priceLabel(model.completionUsdPerMillion);
  const price = prompt && completion ? `${prompt} / ${completion} per 1M` : notListed;
  const context = contextLabel(model.contextLength);
  return context ? `${price} · ${context} ctx` : price;
}

export function matchesQuery(model: ChatModel, query: string): boolean {
  const q = query.trim().toLowerCase();
  return q === "" || model.id.toLowerCase().includes(q) || model.name.toLowerCase().includes(q);
}
