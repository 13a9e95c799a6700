// Allowed across the grain: the studies take the one colour parser of the site data.
#include "site/categories.hpp"
#include "studies/legend.hpp"
