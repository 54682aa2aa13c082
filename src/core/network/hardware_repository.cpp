#include "core/network/hardware_repository.h"

namespace vireo {

HardwareRepository::HardwareRepository(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

QCoro::Task<HardwareConfig> HardwareRepository::getConfig() {
    const auto client = m_client;
    const Json answer = co_await client->get(QStringLiteral("/hardware/config"));
    co_return HardwareConfig::fromJson(answer);
}

}  // namespace vireo
