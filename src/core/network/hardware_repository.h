#pragma once

#include <QCoroTask>

#include <memory>

#include "core/models/hardware_config.h"
#include "core/network/api_client.h"

namespace vireo {

// One typed operation per endpoint of the hardware API. Holds nothing but its
// client; answers that lack a required key fail with SchemaError, transport
// and server failures with ApiException.
class HardwareRepository final : public std::enable_shared_from_this<HardwareRepository> {
public:
    explicit HardwareRepository(std::shared_ptr<ApiClient> client);

    const std::shared_ptr<ApiClient>& client() const { return m_client; }

    QCoro::Task<HardwareConfig> getConfig();

private:
    std::shared_ptr<ApiClient> m_client;
};

}  // namespace vireo
