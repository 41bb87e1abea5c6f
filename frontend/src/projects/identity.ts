// Who "you" are in a project: the signed-in user's id and the name shown for them,
// read once per window.
import { useEffect, useState } from "react";
import { readAccount, readSessionStatus } from "../account/account";
import { t } from "../appearance/i18n";
import { personName } from "../sharing/shareRecords";

export interface Identity {
  myId: string;
  youLabel: string;
}

let pending: Promise<Identity> | null = null;

async function readIdentity(): Promise<Identity> {
  const [status, account] = await Promise.allSettled([readSessionStatus(), readAccount()]);
  const myId = status.status === "fulfilled" && status.value.userId ? status.value.userId : "you";
  const name = account.status === "fulfilled" && account.value.user ? personName(account.value.user) : "";
  return { myId, youLabel: name || t("projects:balance.you") };
}

export function useIdentity(): Identity {
  const [identity, setIdentity] = useState<Identity>({ myId: "you", youLabel: t("projects:balance.you") });
  useEffect(() => {
    let live = true;
    pending ??= readIdentity();
    void pending.then((value) => live && setIdentity(value));
    return () => {
      live = false;
    };
  }, []);
  return identity;
}
