/*
 * Hands out the networking functions as one constant table, reached through an unmangled C symbol.
 */
#include "common/NetworkModule.h"
#include "network/HttpExchange.h"
#include "network/RedirectServer.h"

namespace {

NetworkModule::RedirectEnd *redirectEnd(const NetworkModule::RedirectSetUp &setUp,
                                        std::function<void()> onAnswer)
{
    // Ownership passes to the caller; nothing here keeps the pointer.
    return new RedirectServer(setUp, std::move(onAnswer));
}

// Filled by position, so entries must follow the order of Table's members.
const NetworkModule::Table table = {
    {LateLibrary::kAbiVersion, sizeof(NetworkModule::Table)}, exchange, redirectEnd, exchangeBatch};

} // namespace

extern "C" __attribute__((visibility("default"))) const NetworkModule::Table *linkwright_network()
{
    return &table;
}
