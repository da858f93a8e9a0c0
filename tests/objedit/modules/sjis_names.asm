; A Shift-JIS external and public name (this file is Shift-JIS).
extern _シフトJIS名
global 公開_entry

segment _TEXT class=CODE
公開_entry:
        call    _シフトJIS名
        ret
