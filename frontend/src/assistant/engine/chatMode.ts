// The composer's Mode and Commands choices, read by the next request.
import { createModuleStore, useModuleStore } from "../../storage/moduleStore";

export type ChatMode = "chat" | "computer";

export interface ChatModeState {
  mode: ChatMode;
  /** "Proceed automatically": reading commands run without asking. */
  armed: boolean;
}

export const chatModeStore = createModuleStore<ChatModeState>({ mode: "chat", armed: false });

export const readChatMode = () => chatModeStore.get();
export const setChatMode = (mode: ChatMode) => chatModeStore.set((state) => ({ mode, armed: mode === "chat" ? false : state.armed }));
export const setArmed = (armed: boolean) => chatModeStore.set((state) => ({ ...state, armed }));
export const resetChatMode = () => chatModeStore.set({ mode: "chat", armed: false });
export const useChatMode = () => useModuleStore(chatModeStore);
