/*
 * Gives the extern record its single definition, starting with empty texts and a zero sum.
 */
#include "ui/shared_composition.h"

SharedCompositionRecord SharedComposition;
