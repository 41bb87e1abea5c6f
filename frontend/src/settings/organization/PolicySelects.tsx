// The choice lists of the attendance policy.
import { t } from "../../appearance/i18n";
import type { PayPeriod, WorkLogPolicy } from "../../companies/records";
import { PAY_PERIODS, ROUNDING_CHOICES, WORK_LOG_POLICIES } from "./companyForm";

function NativeSelect<T extends string>({
  value,
  onChange,
  options,
  label,
  testId,
}: {
  value: T;
  onChange: (value: T) => void;
  options: readonly { value: T; label: string }[];
  label?: string;
  testId?: string;
}) {
  return (
    <select
      className="input select-native"
      aria-label={label}
      data-testid={testId}
      value={value}
      onChange={(event) => onChange(event.target.value as T)}
    >
      {options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}

export const WorkLogSelect = ({ value, onChange }: { value: WorkLogPolicy; onChange: (value: WorkLogPolicy) => void }) => (
  <NativeSelect
    value={value}
    onChange={onChange}
    options={WORK_LOG_POLICIES.map((policy) => ({ value: policy, label: t(`companies:workLog.${policy}`) }))}
  />
);

export const PayPeriodSelect = ({ value, onChange }: { value: PayPeriod; onChange: (value: PayPeriod) => void }) => (
  <NativeSelect
    value={value}
    onChange={onChange}
    options={PAY_PERIODS.map((period) => ({ value: period, label: t(`companies:payPeriod.${period}`) }))}
  />
);

/** Rounding in minutes; a stored value outside the choices stays listed. */
export function RoundingSelect({ value, onChange }: { value: string; onChange: (value: string) => void }) {
  const choices = ROUNDING_CHOICES.map(String);
  const values = choices.includes(value) ? choices : [value, ...choices];
  return (
    <NativeSelect
      value={value}
      onChange={onChange}
      options={values.map((minutes) => ({
        value: minutes,
        label: minutes === "0" ? t("companies:rounding.exact") : t("companies:rounding.minutes", { count: Number(minutes) }),
      }))}
    />
  );
}

export { NativeSelect };
