// How a street is labelled on a sheet; the functions live with the legend
// categories.
#pragma once

#include "site/categories.hpp"
