// The layer's controls as the rest of the program meets them: the classes that descriptions
// can name, and the interfaces that screen readers get for their widgets.
#pragma once

// Registers every control class of the layer with the class registry; safe to call more than
// once.
void registerStandardControls();
// Registers the accessible interfaces of the controls' own widgets; called by the layer's
// set-up, safe to call more than once.
void registerAccessibleControls();
