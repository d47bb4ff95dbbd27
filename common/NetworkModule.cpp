#include "common/NetworkModule.h"

#include "platform/LateLibrary.h"

// Defined when the network library is linked in, as in the tests; the program loads it.
extern "C" const NetworkModule::Table *linkwright_network() __attribute__((weak));

namespace NetworkModule {

const Table *table(QString *error)
{
    return LateLibrary::table(linkwright_network, "liblinkwright-network.so", "linkwright_network",
                              error);
}

} // namespace NetworkModule
