// Console colours of the patrol's messages, and the message convention.
//
// A coloured message's format holds one "%s" where the colour begins and one
// where it ends; the caller fills them with the on and off texts of the
// message's class (errors: err_colour_*, progress: msg_colour_*).
#pragma once

extern char msg_colour_on[12];
extern char msg_colour_off[12];
extern char err_colour_on[12];
extern char err_colour_off[12];

// Builds the two pairs from the configured colour (1-8) and attribute (1-2)
// numbers; a pair with any other value keeps what it holds.
void set_message_colours(short msg_colour, short msg_attribute, short err_colour,
                         short err_attribute);

// Empties the four colour texts, as at program start.
void clear_message_colours();

// Every message of webpatrol but the menu goes to standard error this way.
void print_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
