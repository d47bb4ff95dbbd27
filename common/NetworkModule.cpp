#include "common/NetworkModule.h"

#include "platform/LateLibrary.h"

// Defined when the network library is linked in, as in the tests; the program loads it.
extern "C" const NetworkModule::Table *linkwright_network() __attribute__((weak));

namespace NetworkModule {

const Table *table(QString *error)
{
    if (linkwright_network)
        return linkwright_network();
    static QString why;
    static const Table *const loaded = [] {
        using Entry = const Table *(*)();
        const auto entry = reinterpret_cast<Entry>(
            LateLibrary::entry("liblinkwright-network.so", "linkwright_network", &why));
        return entry ? entry() : nullptr;
    }();
    if (!loaded && error)
        *error = why;
    return loaded;
}

} // namespace NetworkModule
