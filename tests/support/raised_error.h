// The run-time error that a piece of code raises, caught and told by its text.
#pragma once

#include <functional>
#include <string>

// The text of the run-time error that `code` raises, or the empty text when
// it raises none.
std::string raised_error(const std::function<void()>& code);
