// Wrong way: the studies take nothing else of the site data.
#include "studies/legend.hpp"
#include "site/words.hpp"
