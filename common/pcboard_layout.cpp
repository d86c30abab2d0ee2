/*
 * Builds PCBoard records in memory: each starts as blanks of its full size, and fields are then
 * laid over it at fixed offsets. Every text goes through fixed_field first, so a replacement is as
 * long as what it replaces and later offsets stay put.
 */
#include "common/pcboard_layout.h"

namespace pcb {

std::string fixed_field(const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field;
}

std::string conference_file(const std::vector<ConferenceDirs>& conferences) {
    // The record size goes first, low byte first: 300 is 0x012C, stored as 2C 01.
    std::string file = {static_cast<char>(conference_record_bytes & 0xFF),
                        static_cast<char>(conference_record_bytes >> 8)};
    for (const ConferenceDirs& dirs : conferences) {
        std::string record(conference_record_bytes, ' ');
        record.replace(record_upload_dir, record_path_width,
                       fixed_field(dirs.upload_dir, record_path_width));
        record.replace(record_holding_list, record_path_width,
                       fixed_field(dirs.holding_list, record_path_width));
        file += record;
    }
    return file;
}

std::string sys_record(const SysFields& fields) {
    std::string record(sys_bytes, ' ');
    record[sys_colour] = fields.colour ? 'Y' : 'N';
    record.replace(sys_baud, sys_baud_width, fixed_field(fields.baud, sys_baud_width));
    record.replace(sys_connection, sys_connection_width,
                   fixed_field(fields.connection, sys_connection_width));
    record.replace(sys_first_name, sys_first_name_width,
                   fixed_field(fields.first_name, sys_first_name_width));
    record.replace(sys_full_name, sys_full_name_width,
                   fixed_field(fields.full_name, sys_full_name_width));
    // Port and ANSI are stored as the raw characters given: the defaults are the digit '0' for the
    // port but the byte value 1 for ANSI.
    record[sys_port] = fields.port;
    record[sys_ansi] = fields.ansi;
    // Conference 258 (0x0102) is stored as 02 01.
    record[sys_conference] = static_cast<char>(fields.conference & 0xFF);
    record[sys_conference + 1] = static_cast<char>((fields.conference >> 8) & 0xFF);
    return record;
}

}  // namespace pcb
