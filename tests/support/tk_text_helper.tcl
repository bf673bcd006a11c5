# A Tk application for the function-key tests, as FKeyHelperApp drives it:
# one Text holding a text (the first argument), all of it selected, in a
# window titled by the second argument. Like fkey_helper it writes "text: "
# and the text after every change, "selected: " and the selected text after
# every change of the selection, and "shown" once the window is up. Tk's
# own bindings do the rest: its paste inserts at the insert mark and leaves
# the selection, and it drops its selection when another program takes the
# X selection.
wm title . [lindex $argv 1]
wm geometry . +40+500
text .t -width 60 -height 4
pack .t
.t insert end [lindex $argv 0]
.t edit modified 0

proc report_text {} {
    puts "text: [.t get 1.0 end-1c]"
    flush stdout
    .t edit modified 0
}
proc report_selection {} {
    set selected ""
    catch {set selected [.t get sel.first sel.last]}
    puts "selected: [string map {"\n" " "} $selected]"
    flush stdout
}
# (<<Modified>> also comes when the flag is set back)
bind .t <<Modified>> {if {[.t edit modified]} report_text}
bind .t <<Selection>> report_selection
focus .t
tkwait visibility .t
report_text
.t mark set insert 1.0
.t tag add sel 1.0 end-1c
update
puts "shown"
flush stdout
