/*
 * Fetches the DOS file services from the machine on each call.
 */
#include "tester/run_context.h"

#include "platform/machine.h"

namespace tester {

dos::DosFiles& RunContext::files() const {
    return machine.files();
}

}  // namespace tester
