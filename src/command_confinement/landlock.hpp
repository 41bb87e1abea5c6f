#pragma once
// Landlock through its three system calls. The kernel's header may be older
// than the kernel: the rights of later ABIs are defined here with the values
// the kernel fixed for them, and only those the probed ABI knows are asked for.
#include <string>

#include "command_confinement/confinement.hpp"

namespace command_confinement::landlock {

// The kernel's Landlock ABI, 0 when it has none (or it is switched off).
int probe_abi() noexcept;

// A rule set for one command: every right beneath the grant, reading and
// running in the system places, reading and writing devices, no TCP unless the
// grant allows the network, and (ABI 6 on) no signals or abstract sockets to
// processes outside. The descriptor, or -1 with `error` set.
int make_ruleset(int abi, const Grant& grant, std::string& error);

// In the child: no new privileges, then the rule set; false with errno set.
bool restrict_self(int ruleset) noexcept;

}  // namespace command_confinement::landlock
