// Remote tests of a device (MainType 41); built with the maintenance pages.
#pragma once

class CParamRemoteTest {};
