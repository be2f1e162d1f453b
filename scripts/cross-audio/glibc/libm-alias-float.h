/* No aliases: the function is built under a name of our own. */
#define libm_alias_float(from, to)
