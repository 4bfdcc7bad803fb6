// How many CPUs this process may use: the ones its affinity mask allows, cut to its cgroup's CPU
// quota (containers and build farms limit both), as nproc counts them; never less than one.
#pragma once

#include <string>
#include <vector>

namespace io {

// Counted once, when first asked.
unsigned usableCores();

// The count for an affinity mask of allowed CPUs and the cgroup "cpu.max" texts on the way from
// the process's cgroup to the root ("max 100000", or "150000 100000": one and a half CPUs, two
// threads); a text that cannot be read limits nothing.
unsigned coresWithinQuota(unsigned allowed, const std::vector<std::string>& cpuMaxTexts);

} // namespace io
