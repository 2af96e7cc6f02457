// This test program's own operator new and delete: while armed, the k-th
// allocation fails (std::bad_alloc, or null for the nothrow forms), in this
// program and in every library it loads.
#pragma once

// Arms: counts allocations from now on and fails the k-th (k from 1).
void FailAllocation(long k);
// Disarms; whether the k-th allocation was reached and failed.
bool StopFailing();
// Allocations counted since the last FailAllocation.
long AllocationsMade();
