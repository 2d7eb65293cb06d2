#pragma once
// The instruments of a write --all, written at once: each job (one
// instrument's write and read-back) runs on a worker thread with a link of
// its own (AddressLink::workers), up to the link's bound at once; a worker
// that is free takes the next job in list order. The results are handed back
// on the calling thread in list order, each as soon as it and every one
// before it are in, so that the output reads as if they ran one by one.
//
// A job that the user stopped (Ctrl+C, SIGTERM) ends the batch: no job starts
// after it, the jobs under way end as their links let them (a stop never
// cuts a write's data reports short), and the jobs not started are not run.
// Jobs start in list order, so those not started are the end of the list.
//
// A link without workers runs the jobs on itself, on the calling thread, one
// after another, by the same rules.

#include "tools/lydrano-address/AddressLink.h"

#include <cstddef>
#include <functional>

namespace lydrano::address_tool::WriteBatch {

// Runs job `index` on `link`, a worker's or (without workers) the caller's.
// Writes only results of its own job. Answers false when the job was
// stopped.
using Job = std::function<bool(AddressLink& link, size_t index)>;
// Takes the results of job `index` once it ended, on the calling thread.
using Done = std::function<void(size_t index)>;

// Runs jobs 0 to count - 1 and hands each over to done, in order. Answers
// how many jobs were started: the rest were not, because one was stopped.
size_t run(AddressLink& link, size_t count, const Job& job, const Done& done);

} // namespace lydrano::address_tool::WriteBatch
