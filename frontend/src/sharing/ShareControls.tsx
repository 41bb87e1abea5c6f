// The share dialog of tasks, notes and projects: the owner invites people and
// sets what each may do; a person the record was shared with sees who shared
// it and may leave it.
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { readAccount, type AccountUser } from "../account/account";
import { t } from "../appearance/i18n";
import { classNames } from "../widgets/classNames";
import { Dialog } from "../widgets/Dialog";
import { useDismiss } from "../widgets/dismiss";
import { useFocusReturn } from "../widgets/focusReturn";
import { ShareIcon } from "../widgets/icons";
import { createShare, listShares, removeShare, setShareRole } from "./shareCommands";
import {
  avatarLetter,
  avatarTint,
  participantOf,
  personName,
  recentSharePeople,
  shareErrorText,
  shareListNotice,
  type ShareParticipant,
  type ShareRef,
  type ShareTarget,
} from "./shareRecords";
import "./sharing.css";

export { ShareIcon };

const nounText = (noun: string) => t(`sharing:noun.${noun}`);

function Avatar({ label, seed, small }: { label: string; seed: string; small?: boolean }) {
  return (
    <span className={classNames("share-avatar", `share-tint--${avatarTint(seed)}`, small && "share-avatar--small")} aria-hidden="true">
      {avatarLetter(label)}
    </span>
  );
}

function StatusBadge({ status }: { status: string }) {
  const known: Record<string, string> = { accepted: "sage", pending: "amber", declined: "rose" };
  const tone = known[status];
  return (
    <span className="share-status">
      <span className={classNames("share-status__dot", tone ? `share-tint--${tone}` : "share-tint--none")} aria-hidden="true" />
      {tone ? t(`sharing:status.${status}`) : status}
    </span>
  );
}

interface RoleMenuProps {
  participant: ShareParticipant;
  disabled: boolean;
  onRole: (role: string) => void;
  onRevoke: () => void;
}

function RoleMenu({ participant, disabled, onRole, onRevoke }: RoleMenuProps) {
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState({ top: 0, right: 0 });
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  useDismiss([buttonRef, menuRef], open, () => setOpen(false), { dismissOnScroll: true });
  useFocusReturn(menuRef, open);
  const viewer = participant.role === "viewer";
  const toggle = () => {
    const box = buttonRef.current?.getBoundingClientRect();
    if (box) setPlace({ top: box.bottom + 6, right: window.innerWidth - box.right });
    setOpen(!open);
  };
  const choose = (action: () => void) => {
    setOpen(false);
    action();
  };
  const item = (label: string, hint: string, marked: boolean, action: () => void) => (
    <button type="button" role="menuitemradio" aria-checked={marked} className="share-role-menu__item" onClick={() => choose(action)}>
      <span className="share-role-menu__label">{label}</span>
      <span className="share-role-menu__hint">{hint}</span>
      <span className="share-role-menu__mark" aria-hidden="true">
        {marked ? "✓" : ""}
      </span>
    </button>
  );
  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        className="share-role"
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={disabled}
        onClick={toggle}
        data-testid="share-role"
      >
        {t(viewer ? "sharing:role.canView" : "sharing:role.canEdit")} ▾
      </button>
      {open &&
        createPortal(
          <div
            ref={menuRef}
            className="share-role-menu"
            role="menu"
            aria-label={t("sharing:role.menu", { name: personName(participant) })}
            style={{ top: place.top, right: place.right }}
            data-arrows="vertical"
            data-testid="share-role-menu"
          >
            {item(t("sharing:role.canEdit"), t("sharing:role.readWrite"), !viewer, () => onRole("editor"))}
            {item(t("sharing:role.canView"), t("sharing:role.readOnly"), viewer, () => onRole("viewer"))}
            <div className="share-role-menu__divider" role="separator" />
            <button type="button" role="menuitem" className="share-role-menu__item is-danger" onClick={() => choose(onRevoke)}>
              <span className="share-role-menu__label">{t("sharing:role.remove")}</span>
            </button>
          </div>,
          document.body,
        )}
    </>
  );
}

function Header({ eyebrow, title, onClose }: { eyebrow: string; title: string; onClose: () => void }) {
  return (
    <div className="share-dialog__head" data-region>
      <div className="share-dialog__eyebrow-row">
        <span className="eyebrow">{eyebrow}</span>
        <button type="button" className="icon-button icon-button--sm" aria-label={t("sharing:dialog.close")} onClick={onClose}>
          ×
        </button>
      </div>
      <h2 className="share-dialog__title dialog-title">{title}</h2>
    </div>
  );
}

function useMounted() {
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );
  return mounted;
}

function OwnerPanel({ target, title, onClose }: { target: ShareTarget; title: string; onClose: () => void }) {
  const [participants, setParticipants] = useState<ShareParticipant[]>(target.sharedWith ?? []);
  const [email, setEmail] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [me, setMe] = useState<AccountUser | null>(null);
  const [shares, setShares] = useState<unknown[]>([]);
  const mounted = useMounted();

  // Records are cleaned again on every read, so the list is compared by what it holds.
  const sharedWithKey = JSON.stringify(target.sharedWith ?? []);
  useEffect(() => {
    setParticipants(JSON.parse(sharedWithKey) as ShareParticipant[]);
    setEmail("");
    setError(null);
  }, [target.objectId, sharedWithKey]);

  useEffect(() => {
    readAccount()
      .then(({ user }) => mounted.current && setMe(user))
      .catch(() => {});
    listShares()
      .then((list) => mounted.current && setShares(list))
      .catch(() => {});
  }, [mounted]);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (failure) {
      if (mounted.current) setError(shareErrorText(failure, target.noun));
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  const invite = (address: string) => {
    if (address === "" || busy) return;
    void run(async () => {
      const added = participantOf(await createShare(target.collection, target.objectId, address));
      if (!mounted.current || !added) return;
      setParticipants((list) => [...list.filter((p) => p.shareId !== added.shareId), added]);
      setEmail("");
    });
  };

  const changeRole = (participant: ShareParticipant, role: string) => {
    if (role === participant.role || busy) return;
    const withRole = (value: string) => (list: ShareParticipant[]) =>
      list.map((p) => (p.shareId === participant.shareId ? { ...p, role: value } : p));
    setParticipants(withRole(role));
    void run(async () => {
      try {
        await setShareRole(participant.shareId, role);
      } catch (failure) {
        if (mounted.current) setParticipants(withRole(participant.role));
        throw failure;
      }
    });
  };

  const revoke = (participant: ShareParticipant) =>
    void run(async () => {
      await removeShare(participant.shareId);
      if (mounted.current) setParticipants((list) => list.filter((p) => p.shareId !== participant.shareId));
    });

  const recent = recentSharePeople(
    shares,
    me?.id,
    participants.map((p) => p.email),
  );
  const notice = shareListNotice(target.list, "owner");
  const myName = personName(me) || t("sharing:owner.you");
  const submit = (event: FormEvent) => {
    event.preventDefault();
    invite(email.trim());
  };

  return (
    <>
      <Header eyebrow={t("sharing:owner.eyebrow")} title={title} onClose={onClose} />
      <p className="share-dialog__line" data-testid="share-access-line">
        {participants.length === 0 ? t("sharing:owner.onlyYou") : t("sharing:owner.peopleCount", { count: participants.length + 1 })}
      </p>
      {notice && <p className="share-dialog__notice">{notice}</p>}
      <form className="share-dialog__invite" onSubmit={submit} data-region data-arrows="horizontal">
        <input
          className="input"
          type="email"
          value={email}
          placeholder={t("sharing:owner.invitePlaceholder")}
          autoComplete="off"
          spellCheck={false}
          autoFocus
          onChange={(event) => setEmail(event.target.value)}
          data-testid="share-email"
        />
        <button type="submit" className="button button--primary" disabled={busy || email.trim() === ""} data-testid="share-invite">
          {t("sharing:owner.invite")}
        </button>
      </form>
      {recent.length > 0 && (
        <div className="share-dialog__recent" data-region>
          <span className="eyebrow">{t("sharing:owner.recent")}</span>
          <div className="share-dialog__chips chip-row" data-arrows="horizontal">
            {recent.map((person) => (
              <button
                key={person.email}
                type="button"
                className="share-chip"
                aria-label={t("sharing:owner.shareWith", { email: person.email })}
                disabled={busy}
                onClick={() => invite(person.email)}
              >
                <Avatar label={personName(person)} seed={person.email} small />
                {personName(person)}
              </button>
            ))}
          </div>
        </div>
      )}
      <div className="share-dialog__people" role="list" data-region data-arrows="vertical" data-testid="share-people">
        <div className="share-person" role="listitem">
          <Avatar label={myName} seed={me?.email || "you"} />
          <span className="share-person__text">
            <span className="share-person__name">
              {myName} <span className="share-person__suffix">{t("sharing:owner.youSuffix")}</span>
            </span>
            {me?.email && <span className="share-person__email">{me.email}</span>}
          </span>
          <span className="share-person__tag">{t("sharing:owner.ownerTag")}</span>
        </div>
        {participants.map((participant) => (
          <div key={participant.shareId} className="share-person" role="listitem" data-testid="share-participant">
            <Avatar label={personName(participant)} seed={participant.email} />
            <span className="share-person__text">
              <span className="share-person__name">
                {personName(participant)} <StatusBadge status={participant.status} />
              </span>
              <span className="share-person__email">{participant.email}</span>
            </span>
            <RoleMenu
              participant={participant}
              disabled={busy}
              onRole={(role) => changeRole(participant, role)}
              onRevoke={() => revoke(participant)}
            />
          </div>
        ))}
      </div>
      {error && (
        <p className="share-dialog__error" role="alert" data-testid="share-error">
          {error}
        </p>
      )}
      <Footer onClose={onClose} />
    </>
  );
}

function RecipientPanel({ target, share, title, onClose }: { target: ShareTarget; share: ShareRef; title: string; onClose: () => void }) {
  const [leaving, setLeaving] = useState(false);
  const [left, setLeft] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const mounted = useMounted();
  const canEdit = share.role !== "viewer";
  const noun = nounText(target.noun);
  const notice = shareListNotice(target.list, "recipient");
  const line = canEdit ? t("sharing:recipient.canEditLine") : t("sharing:recipient.viewOnlyLine", { noun });
  const listTitle = target.list?.kind === "step" ? target.list.sharedListTitle : undefined;
  const leave = async () => {
    setLeaving(true);
    setError(null);
    try {
      await removeShare(share.id);
      if (mounted.current) setLeft(true);
    } catch (failure) {
      if (mounted.current) setError(shareErrorText(failure, target.noun));
    } finally {
      if (mounted.current) setLeaving(false);
    }
  };
  let status;
  if (left) status = <span className="share-dialog__left">{t("sharing:recipient.left", { noun })}</span>;
  else if (listTitle !== undefined)
    status = <span className="share-dialog__left">{t("sharing:recipient.partOfList", { title: listTitle })}</span>;
  else
    status = (
      <button
        type="button"
        className="button button--danger-ghost"
        disabled={leaving}
        onClick={() => void leave()}
        data-testid="share-leave"
      >
        {t("sharing:recipient.leave", { noun })}
      </button>
    );
  return (
    <>
      <Header eyebrow={t("sharing:recipient.eyebrow")} title={title} onClose={onClose} />
      <p className="share-dialog__line">{notice ? `${line} ${notice}` : line}</p>
      <div className="share-person share-person--owner">
        <Avatar label={personName(share.owner)} seed={share.owner.email} />
        <span className="share-person__text">
          <span className="share-person__name">{t("sharing:recipient.sharedBy", { name: personName(share.owner) })}</span>
          <span className="share-person__email">{t(canEdit ? "sharing:recipient.youCanEdit" : "sharing:recipient.viewOnly")}</span>
        </span>
      </div>
      {error && (
        <p className="share-dialog__error" role="alert">
          {error}
        </p>
      )}
      <Footer onClose={onClose}>{status}</Footer>
    </>
  );
}

function Footer({ onClose, children }: { onClose: () => void; children?: ReactNode }) {
  return (
    <div className="share-dialog__footer" data-region data-arrows="horizontal">
      <span className="share-dialog__footer-start">{children}</span>
      <button type="button" className="button button--ghost" onClick={onClose} data-testid="share-done">
        {t("sharing:dialog.done")}
      </button>
    </div>
  );
}

export function ShareDialog({ target, open, onClose }: { target: ShareTarget; open: boolean; onClose: () => void }) {
  if (!open) return null;
  const noun = nounText(target.noun);
  const title = target.title || t("sharing:dialog.untitled", { noun });
  return (
    <Dialog label={t("sharing:dialog.label", { noun })} onClose={onClose} className="share-dialog" style={{ width: 410 }}>
      <div className="share-dialog__body" data-testid="share-dialog">
        {target.share ? (
          <RecipientPanel target={target} share={target.share} title={title} onClose={onClose} />
        ) : (
          <OwnerPanel target={target} title={title} onClose={onClose} />
        )}
      </div>
    </Dialog>
  );
}
