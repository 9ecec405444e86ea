#pragma once
// Sits in the menu scene where a store review prompt would hook in; it has no behaviour of its own.
#include "platform/core/game_object.h"

class reviewManager : public engine::Component {};
