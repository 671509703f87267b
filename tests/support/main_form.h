// Builds the program's main form from its embedded description, as the entry does.
#pragma once

#include "unit1.h"

#include <memory>

struct MainFormDeleter {
    void operator()(TForm1 *form) const;
};
using MainFormPtr = std::unique_ptr<TForm1, MainFormDeleter>;

// The form is owned by the application object; the pointer deletes it at the end.
MainFormPtr createMainForm();
// Creates the form, shows it and waits until its window is active.
MainFormPtr showMainForm();
