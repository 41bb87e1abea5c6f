// The company form's values and what they are sent as.
import {
  PAY_PERIODS,
  WORK_LOG_POLICIES,
  type Company,
  type CompanySettings,
  type PayPeriod,
  type WorkLogPolicy,
} from "../../companies/records";

export const ROUNDING_CHOICES = [0, 1, 5, 6, 10, 15, 30] as const;
export const LATE_GRACE_MAX = 240;
/** A time-zone name as the field wants it; the same in every language. */
export const TIMEZONE_EXAMPLE = "Europe/Rome";
export { PAY_PERIODS, WORK_LOG_POLICIES };

/** What the fields hold: text as typed, numbers still text. */
export interface CompanyForm {
  name: string;
  timezone: string;
  workdayStart: string;
  lateGraceMinutes: string;
  workLogPolicy: WorkLogPolicy;
  roundingMinutes: string;
  payPeriod: PayPeriod;
}

export function formOf(company: Company): CompanyForm {
  const { settings } = company;
  return {
    name: company.name,
    timezone: company.timezone,
    workdayStart: settings.workdayStart,
    lateGraceMinutes: String(settings.lateGraceMinutes),
    workLogPolicy: settings.workLogPolicy,
    roundingMinutes: String(settings.roundingMinutes),
    payPeriod: settings.payPeriod,
  };
}

/** A field that does not read as a number counts as 0. */
const numberOr0 = (text: string) => {
  const value = text.trim() === "" ? NaN : Number(text);
  return Number.isFinite(value) ? value : 0;
};

export function updateOf(form: CompanyForm): { name: string; timezone: string; settings: CompanySettings } {
  return {
    name: form.name.trim(),
    timezone: form.timezone.trim(),
    settings: {
      workdayStart: form.workdayStart,
      lateGraceMinutes: numberOr0(form.lateGraceMinutes),
      workLogPolicy: form.workLogPolicy,
      roundingMinutes: numberOr0(form.roundingMinutes),
      payPeriod: form.payPeriod,
    },
  };
}

/** The part of a company the form shows; when it changes, the form starts again from it. */
export const formKeyOf = (id: string, form: CompanyForm) => JSON.stringify([id, updateOf(form)]);

/** The system's time zone, or UTC when it cannot be read. */
export function systemTimezone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
  } catch {
    return "UTC";
  }
}
