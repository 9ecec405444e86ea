/*
 * Registers reviewManager as a component with no fields or methods.
 */
#include "menus/review_manager.h"

#include "platform/content/reflect.h"

BARRICADE_COMPONENT(reviewManager) {}
