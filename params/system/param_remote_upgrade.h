// Remote firmware upgrade of a device; built with the maintenance pages.
#pragma once

class CParamRemoteUpgrade {};
