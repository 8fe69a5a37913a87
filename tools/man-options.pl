#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# The option lines of the command line's help texts as the manual page shows them: the argument
# parser's type names (TEXT, INT, INT:INT in [...], TEXT:{...}=...) become a name for the value
# with its range, choices, default and "required" in words.
#   chorvox COMMAND --help | perl tools/man-options.pl
use strict;
use warnings;

# The value's name: FILE, DIR, a few by hand, else the option's own name.
my %values = map { $_ => 'FILE' } qw(output png text animals keys-file plot append file);
%values = (%values, workdir => 'DIR', a => 'OSCILLATOR', b => 'OSCILLATOR',
           'coupling-on-at' => 'STEP', 'coupling-off-at' => 'STEP', 'sim-steps' => 'STEPS');
my $option = qr/^(  (?:-\S+|[A-Za-z][A-Za-z0-9_-]*)) ([A-Z]+)(:[A-Z]+ in \[[^\]]*\]|:\{[^\}]*\})?/;
my $rest = qr/(?:=(\S+))?( REQUIRED)?( \.\.\.)?(?:  +(.*))?$/;

while (my $line = <STDIN>) {
  if ($line =~ /$option$rest/) {
    my ($name, $limits, $default, $required, $repeated, $text) = ($1, $3, $4, $5, $6, $7);
    my ($long) = $name =~ /(?:--|^  )([A-Za-z][A-Za-z0-9_-]*)$/;
    my $dashed = $name =~ /^  -/;
    my $value = $dashed && $values{$long} ? $values{$long} : uc $long;
    my @notes;
    push @notes, "$1 to $2" if defined $limits && $limits =~ /in \[(\S+) - (\S+)\]/;
    push @notes, 'one of ' . join(', ', split /,/, $1) if defined $limits && $limits =~ /\{(.*)\}/;
    push @notes, "default $default" if defined $default;
    push @notes, 'required' if defined $required;
    my $head = $dashed ? "$name $value" : "  $value";
    $head .= ' ...' if defined $repeated;
    $head .= ' (' . join('; ', @notes) . ')' if @notes;
    $line = defined $text ? "$head  $text\n" : "$head\n";
  }
  print $line;
}
